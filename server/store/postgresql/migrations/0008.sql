-- Notices: an announcement or opening advertisement is shown from its first day (BASLANGIC) up to and
-- including its last (BITIS), ISO days; NULL leaves that end open.
ALTER TABLE acilis_ekranlari ADD COLUMN BASLANGIC text;
ALTER TABLE acilis_ekranlari ADD COLUMN BITIS text;
