-- Notices: an announcement or opening advertisement is shown from its first day (BASLANGIC) up to and
-- including its last (BITIS), ISO days; NULL leaves that end open. The two TEXT columns are added by the
-- store after these statements, when the table lacks them (SqliteStore::migrations()).
CREATE INDEX IF NOT EXISTS acilis_ekranlari_tur ON acilis_ekranlari(TUR, SIRA);
