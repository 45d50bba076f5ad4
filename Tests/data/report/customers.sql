-- Customers and their orders, for the data-set and report tests.
-- The logo is a 2 x 2 PNG (red and blue pixels).
CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  name VARCHAR(40) NOT NULL,
  country VARCHAR(20),
  city TEXT,
  since DATE,
  vip BOOLEAN,
  rating REAL,
  logo BLOB
);
CREATE TABLE orders (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  amount NUMERIC(10,2),
  ordered DATETIME,
  note TEXT
);
INSERT INTO customers VALUES
  (1, 'Alpen Käse AG', 'Austria', 'Graz', '2019-03-01', 1, 4.5,
   X'89504E470D0A1A0A0000000D4948445200000002000000020802000000FDD49A730000001049444154789C63F8CF0004FF192014001BF203FDD696F22B0000000049454E44AE426082'),
  (2, 'Bergbau Linz', 'Austria', 'Linz', '2020-07-15', 0, 3.0, NULL),
  (3, 'Côte d''Azur SARL', 'France', 'Nice', '2018-01-31', 1, NULL, NULL),
  (4, 'Delta "Quote" Ltd', 'France', 'Paris', NULL, 0, 2.25, NULL),
  (5, 'Empty Orders Inc', 'Germany', 'Bonn', '2021-11-30', 0, 5.0, NULL);
INSERT INTO orders (customer_id, amount, ordered, note) VALUES
  (1, 120.50, '2026-01-05 09:30:00', 'first'),
  (1, 80.00, '2026-02-11 14:00:00', NULL),
  (1, 15.25, '2026-03-20 08:15:00', 'rush; careful'),
  (2, 300.00, '2026-01-17 10:00:00', NULL),
  (3, 42.00, '2026-04-01 12:00:00', 'a "quoted" note'),
  (3, 58.00, '2026-04-02 12:00:00', NULL),
  (4, 999.99, '2026-05-05 17:45:00', NULL);
