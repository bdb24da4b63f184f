-- The shop's business tables. Column types are PostgreSQL's names: the server
-- reads them back from the schema to validate and convert every value, and
-- SQLite's affinity rules keep uuid/date/timestamptz values as text.
-- Foreign keys are declared on the column so that embedding can follow them;
-- their names are <table>_<column>_fkey, as PostgreSQL would name them.

CREATE TABLE auth_users (
  id            uuid PRIMARY KEY NOT NULL,
  email         text NOT NULL UNIQUE COLLATE NOCASE,
  created_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);

CREATE TABLE profiles (
  id            uuid PRIMARY KEY NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  full_name     text,
  username      text,
  avatar_url    text,
  created_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now')),
  updated_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX profiles_username_idx ON profiles(username);

CREATE TABLE company_settings (
  id            uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  user_id       uuid NOT NULL UNIQUE REFERENCES auth_users(id) ON DELETE CASCADE,
  company_name  text,
  logo_url      text,
  address       text,
  phone         text,
  email         text,
  tax_id        text,
  created_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now')),
  updated_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);

CREATE TABLE notifications (
  id            uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  user_id       uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  title         text NOT NULL,
  message       text,
  is_read       boolean NOT NULL DEFAULT 0,
  created_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX notifications_user_created_idx ON notifications(user_id, created_at);

CREATE TABLE clients (
  id            uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  user_id       uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  name          text NOT NULL,
  phone         text,
  email         text,
  created_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX clients_user_idx ON clients(user_id, name);

CREATE TABLE suppliers (
  id             uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  user_id        uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  name           text NOT NULL,
  contact_person text,
  phone          text,
  email          text,
  address        text,
  notes          text,
  created_at     timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX suppliers_user_created_idx ON suppliers(user_id, created_at);

CREATE TABLE product_categories (
  id            uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  user_id       uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  name          text NOT NULL,
  created_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX product_categories_user_idx ON product_categories(user_id, name);

CREATE TABLE products (
  id             uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  user_id        uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  name           text NOT NULL,
  category_id    uuid REFERENCES product_categories(id) ON DELETE SET NULL,
  is_sellable    boolean DEFAULT 1,
  quantity       integer DEFAULT 0,
  purchase_price numeric,
  sale_price     numeric,
  supplier_id    uuid REFERENCES suppliers(id) ON DELETE SET NULL,
  purchase_type  text DEFAULT 'Comptant',
  created_at     timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now')),
  updated_at     timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX products_user_created_idx ON products(user_id, created_at);
CREATE INDEX products_category_idx ON products(category_id);
CREATE INDEX products_supplier_idx ON products(supplier_id);

CREATE TABLE sales (
  id            uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  user_id       uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  client_id     uuid REFERENCES clients(id) ON DELETE RESTRICT,
  sale_date     date NOT NULL DEFAULT (date('now')),
  total_amount  numeric NOT NULL DEFAULT 0,
  amount_paid   numeric DEFAULT 0,
  status        text NOT NULL DEFAULT 'Payée',
  due_date      date,
  created_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now')),
  updated_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX sales_user_date_idx ON sales(user_id, sale_date);
CREATE INDEX sales_user_status_idx ON sales(user_id, status);
CREATE INDEX sales_client_idx ON sales(client_id);

CREATE TABLE sale_items (
  id            uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  sale_id       uuid NOT NULL REFERENCES sales(id) ON DELETE CASCADE,
  product_id    uuid NOT NULL REFERENCES products(id) ON DELETE RESTRICT,
  quantity      integer NOT NULL,
  unit_price    numeric NOT NULL,
  created_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX sale_items_sale_idx ON sale_items(sale_id);
CREATE INDEX sale_items_product_idx ON sale_items(product_id);

CREATE TABLE purchase_orders (
  id             uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  user_id        uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  supplier_id    uuid REFERENCES suppliers(id) ON DELETE SET NULL,
  order_date     date NOT NULL DEFAULT (date('now')),
  status         text NOT NULL DEFAULT 'Commandé',
  payment_status text NOT NULL DEFAULT 'Non Payé',
  total_amount   numeric NOT NULL DEFAULT 0,
  amount_paid    numeric DEFAULT 0,
  created_at     timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now')),
  updated_at     timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX purchase_orders_user_date_idx ON purchase_orders(user_id, order_date);
CREATE INDEX purchase_orders_supplier_idx ON purchase_orders(supplier_id);

CREATE TABLE purchase_order_items (
  id                uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  purchase_order_id uuid NOT NULL REFERENCES purchase_orders(id) ON DELETE CASCADE,
  product_id        uuid NOT NULL REFERENCES products(id) ON DELETE RESTRICT,
  quantity_ordered  integer NOT NULL CHECK (quantity_ordered >= 1),
  quantity_received integer CHECK (quantity_received >= 0),
  unit_price        numeric NOT NULL,
  created_at        timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX purchase_order_items_order_idx ON purchase_order_items(purchase_order_id);
CREATE INDEX purchase_order_items_product_idx ON purchase_order_items(product_id);

CREATE TABLE expenses (
  id            uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  user_id       uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  category      text NOT NULL,
  amount        numeric NOT NULL CHECK (amount > 0),
  description   text,
  expense_date  date NOT NULL DEFAULT (date('now')),
  created_at    timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX expenses_user_date_idx ON expenses(user_id, expense_date);

CREATE TABLE documents (
  id                uuid PRIMARY KEY NOT NULL DEFAULT (korval_uuid()),
  user_id           uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  type              text NOT NULL,
  document_number   text NOT NULL,
  issue_date        date NOT NULL DEFAULT (date('now')),
  due_date          date,
  total_amount      numeric NOT NULL DEFAULT 0,
  status            text,
  document_details  jsonb,
  client_id         uuid REFERENCES clients(id) ON DELETE SET NULL,
  sale_id           uuid REFERENCES sales(id) ON DELETE SET NULL,
  purchase_order_id uuid REFERENCES purchase_orders(id) ON DELETE SET NULL,
  expense_id        uuid REFERENCES expenses(id) ON DELETE SET NULL,
  created_at        timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))
);
CREATE INDEX documents_user_created_idx ON documents(user_id, created_at);
CREATE INDEX documents_sale_idx ON documents(sale_id);
CREATE INDEX documents_purchase_order_idx ON documents(purchase_order_id);
CREATE INDEX documents_expense_idx ON documents(expense_id);
CREATE INDEX documents_client_idx ON documents(client_id);

-- History is never lost: a product that appears on sale or order lines stays.
-- The message is PostgreSQL's wording for the same refusal; the SQLSTATE prefix
-- lets the server report it as a 409.
CREATE TRIGGER products_keep_sale_history BEFORE DELETE ON products
WHEN EXISTS (SELECT 1 FROM sale_items WHERE product_id = OLD.id)
BEGIN
  SELECT RAISE(ABORT, '23503|update or delete on table "products" violates foreign key constraint "sale_items_product_id_fkey" on table "sale_items"|Key is still referenced from table "sale_items".');
END;

CREATE TRIGGER products_keep_order_history BEFORE DELETE ON products
WHEN EXISTS (SELECT 1 FROM purchase_order_items WHERE product_id = OLD.id)
BEGIN
  SELECT RAISE(ABORT, '23503|update or delete on table "products" violates foreign key constraint "purchase_order_items_product_id_fkey" on table "purchase_order_items"|Key is still referenced from table "purchase_order_items".');
END;

-- Receiving raises the stock by what arrived since the last reception.
CREATE TRIGGER purchase_order_items_receive_insert AFTER INSERT ON purchase_order_items
WHEN COALESCE(NEW.quantity_received, 0) > 0
BEGIN
  UPDATE products SET quantity = COALESCE(quantity, 0) + NEW.quantity_received
  WHERE id = NEW.product_id;
END;

CREATE TRIGGER purchase_order_items_receive_update AFTER UPDATE OF quantity_received ON purchase_order_items
WHEN COALESCE(NEW.quantity_received, 0) > COALESCE(OLD.quantity_received, 0)
BEGIN
  UPDATE products
  SET quantity = COALESCE(quantity, 0) + COALESCE(NEW.quantity_received, 0) - COALESCE(OLD.quantity_received, 0)
  WHERE id = NEW.product_id;
END;
