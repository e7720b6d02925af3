-- A catalogue as an older version left it: no beallit, polc, sorozat or szakjel;
-- az auto-increment; tartalom and lista large text; isbn CHAR(15); few konyv fields;
-- tipus without item kinds.
CREATE TABLE tipus (tipus AUTOINC, tipus_nev CHAR(30), PRIMARY KEY (tipus));
INSERT INTO tipus (tipus_nev) VALUES ('Könyv');
INSERT INTO tipus (tipus_nev) VALUES ('CD-program');
INSERT INTO tipus (tipus_nev) VALUES ('CD-zene');
INSERT INTO tipus (tipus_nev) VALUES ('CD-video');
INSERT INTO tipus (tipus_nev) VALUES ('Bakelit');
INSERT INTO tipus (tipus_nev) VALUES ('VHS-video');
INSERT INTO tipus (tipus_nev) VALUES ('Hangkazetta');
INSERT INTO tipus (tipus_nev) VALUES ('DVD');
CREATE TABLE kiado (kiado AUTOINC, kiado_nev CHAR(50), tip INT, PRIMARY KEY (kiado));
INSERT INTO kiado (kiado_nev, tip) VALUES ('Magvető', 1);
INSERT INTO kiado (kiado_nev, tip) VALUES ('Hungaroton', 3);
CREATE TABLE mufaj (mufaj AUTOINC, mufaj_nev CHAR(50), tip INT, PRIMARY KEY (mufaj));
INSERT INTO mufaj (mufaj_nev, tip) VALUES ('Regény', 1);
CREATE TABLE targykor (targykor AUTOINC, targykor_nev CHAR(50), tip INT, PRIMARY KEY (targykor));
CREATE TABLE prgtipus (prgtipus AUTOINC, prgtipus_nev CHAR(50), tip INT, PRIMARY KEY (prgtipus));
CREATE TABLE minoseg (minoseg AUTOINC, minoseg_nev CHAR(50), tip INT, PRIMARY KEY (minoseg));
CREATE TABLE szerzo (szerzo AUTOINC, szerzo_nev CHAR(100), tip INT, PRIMARY KEY (szerzo));
CREATE TABLE megj (konyv INT, doknev CHAR(255), doknev_rovid CHAR(50), datum DATE, PRIMARY KEY (konyv, doknev));
CREATE TABLE konyv (
  az AUTOINC,
  tipus INT,
  szerzo CHAR(255),
  cim CHAR(75),
  kiado INT,
  kiadas INT,
  targykor INT,
  kolcsonadva CHAR(50),
  datum DATE,
  polcon BOOLEAN,
  prgkod CHAR(50),
  prgtipus INT,
  mufaj INT,
  minoseg INT,
  kotetszam INT,
  hossz CHAR(20),
  tartalom MEMO,
  azonosito CHAR(10),
  lista MEMO,
  isbn CHAR(15),
  PRIMARY KEY (az));
CREATE INDEX konyv_idx_cim ON konyv (cim);
INSERT INTO konyv (tipus, szerzo, cim, kiado, mufaj, polcon, tartalom, lista, isbn) VALUES (1, 'Gárdonyi Géza', 'Egri csillagok', 1, 1, 1, 'Regény az ostromról', NULL, '963-07-5040-1');
INSERT INTO konyv (tipus, szerzo, cim, kiado, mufaj, polcon, tartalom, lista) VALUES (3, 'Kovács Kati', 'Add már, uramisten', 2, 0, 1, NULL, '1. Add már' || char(13, 10) || '2. Úgy szeretnék');
INSERT INTO konyv (tipus, szerzo, cim, kiado, mufaj, polcon) VALUES (1, 'Jókai Mór', 'Az arany ember', 7, 0, 0);
DELETE FROM konyv WHERE az = 3;
INSERT INTO konyv (tipus, szerzo, cim, kiado, mufaj, polcon) VALUES (1, 'Jókai Mór', 'A kőszívű ember fiai', 1, 1, 1);
