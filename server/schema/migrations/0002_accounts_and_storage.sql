-- Accounts, sessions and stored files. These tables are the server's own: the
-- policies do not expose them through the tables API.

ALTER TABLE auth_users ADD COLUMN encrypted_password text;
ALTER TABLE auth_users ADD COLUMN email_confirmed_at timestamptz;
ALTER TABLE auth_users ADD COLUMN confirmation_sent_at timestamptz;
ALTER TABLE auth_users ADD COLUMN recovery_sent_at timestamptz;
ALTER TABLE auth_users ADD COLUMN last_sign_in_at timestamptz;
ALTER TABLE auth_users ADD COLUMN user_metadata jsonb NOT NULL DEFAULT '{}';
-- The super-administrator right: the server's own record, never the metadata.
ALTER TABLE auth_users ADD COLUMN is_super_admin boolean NOT NULL DEFAULT 0;
ALTER TABLE auth_users ADD COLUMN is_active boolean NOT NULL DEFAULT 1;
ALTER TABLE auth_users ADD COLUMN updated_at timestamptz;
CREATE INDEX auth_users_created_idx ON auth_users(created_at);

-- One row per signed-in device; refresh tokens rotate inside it.
CREATE TABLE auth_sessions (
  id          uuid PRIMARY KEY NOT NULL,
  user_id     uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  created_at  timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now')),
  revoked_at  timestamptz
);
CREATE INDEX auth_sessions_user_idx ON auth_sessions(user_id);

-- Refresh tokens are kept as SHA-256 hashes only.
CREATE TABLE auth_refresh_tokens (
  token_hash  text PRIMARY KEY NOT NULL,
  session_id  uuid NOT NULL REFERENCES auth_sessions(id) ON DELETE CASCADE,
  created_at  integer NOT NULL,             -- unix seconds
  rotated_at  integer                       -- set when a newer token replaced it
);
CREATE INDEX auth_refresh_tokens_session_idx ON auth_refresh_tokens(session_id);

-- E-mail links (confirmation, password reset), hashed, single use.
CREATE TABLE auth_link_tokens (
  token_hash  text PRIMARY KEY NOT NULL,
  user_id     uuid NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  type        text NOT NULL,                -- signup | recovery
  expires_at  integer NOT NULL,             -- unix seconds
  used_at     integer
);

CREATE TABLE storage_objects (
  bucket         text NOT NULL,
  name           text NOT NULL,
  owner          uuid REFERENCES auth_users(id) ON DELETE SET NULL,
  content        blob NOT NULL,
  mimetype       text NOT NULL,
  cache_control  text NOT NULL,
  etag           text NOT NULL,
  id             uuid NOT NULL,
  created_at     timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now')),
  updated_at     timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now')),
  PRIMARY KEY (bucket, name)
);
