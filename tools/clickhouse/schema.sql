-- The store of analytics events: one database, one table. A batch from the game goes in as it
-- stands: INSERT INTO blazerun.events FORMAT JSONEachRow, then the batch's lines.
-- Copies of an event (a batch sent again after a kill or a lost answer) share their id; the
-- table keeps one of them when it merges its parts, and queries that must not count a copy read
-- it with FINAL (or count distinct ids).
-- There is no DateTime64 in this server's version: the milliseconds are a column of their own.
-- On a cluster, make this table on every shard and a Distributed table over them.
CREATE DATABASE IF NOT EXISTS blazerun;

CREATE TABLE IF NOT EXISTS blazerun.events (
  id String,
  install String,
  session String,
  seq UInt64,
  status String,
  name String,
  time String,
  time_ms UInt64,
  version String,
  platform String,
  day Date MATERIALIZED toDate(toDateTime(intDiv(time_ms, 1000)))
) ENGINE = ReplacingMergeTree()
PARTITION BY toYYYYMM(day)
ORDER BY id;
