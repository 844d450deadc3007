# Shared by the tests against a real local store: a throwaway ClickHouse in a scratch folder,
# stopped and removed when the test ends. Sourced with SOURCE and BLAZERUN set.
command -v clickhouse-server >/dev/null 2>&1 || { echo "clickhouse-server is not installed (tools/setup.sh installs it)"; exit 1; }
work="$(mktemp -d)"
store="$work/store"
cleanup() {
  "$SOURCE/tools/clickhouse.sh" stop "$store" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
start_store() { base="$("$SOURCE/tools/clickhouse.sh" start "$store" ${1:-})" || exit 1; }
stop_store() { "$SOURCE/tools/clickhouse.sh" stop "$store"; }
insert_url() { echo "${base}?query=INSERT%20INTO%20blazerun.events%20FORMAT%20JSONEachRow"; }
query() { printf '%s' "$1" | curl -sSf --data-binary @- "$base"; }
# Every record of the given logs, one line each in a fixed order of fields, tab-separated, sorted.
log_rows() {
  cat "$@" 2>/dev/null | node -e '
    const lines = require("fs").readFileSync(0, "utf8").split("\n");
    for (const l of lines) {
      let e; try { e = JSON.parse(l); } catch { continue; }
      if (!e.id) continue;
      console.log([e.id, e.install, e.session, e.seq, e.status, e.name, e.time, e.time_ms, e.version, e.platform].join("\t"));
    }' | sort
}
store_rows() {
  query "SELECT id, install, session, seq, status, name, time, time_ms, version, platform FROM blazerun.events ${1:-} FORMAT TabSeparated" | sort
}
