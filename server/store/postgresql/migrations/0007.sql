-- Account statement: a sales invoice of an order's deliveries looks up the order's earlier invoices.
CREATE INDEX faturalar_siparis ON faturalar(SIPARISIDNO);
