-- Account statement: a sales invoice of an order's deliveries looks up the order's earlier invoices
-- (the index came with 0004 here; the PostgreSQL store gets it now).
CREATE INDEX IF NOT EXISTS faturalar_siparis ON faturalar(SIPARISIDNO);
