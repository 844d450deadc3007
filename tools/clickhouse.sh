#!/bin/sh
# A throwaway ClickHouse server for tests and a developer's own machine, listening on 127.0.0.1
# only, with its data in a folder of its own and the project's schema made:
#   tools/clickhouse.sh start DIR [HTTP_PORT]   prints the HTTP URL once the server answers
#   tools/clickhouse.sh stop DIR                stops it (the data stays in DIR until removed)
#   tools/clickhouse.sh url DIR                 the HTTP URL of a started server
# Needs Debian's clickhouse-server and clickhouse-client (tools/setup.sh installs them).
set -e
here="$(cd "$(dirname "$0")" && pwd)"
cmd="$1"
dir="$2"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop|url DIR [HTTP_PORT]" >&2; exit 2; }

free_port() {
  # A port nobody listens on, from the kernel's own choice.
  node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})' 2>/dev/null ||
    awk 'BEGIN{srand(); print 20000 + int(rand() * 20000)}'
}

case "$cmd" in
start)
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  http="${3:-$(free_port)}"
  tcp="$(free_port)"
  [ "$tcp" != "$http" ] || tcp=$((http + 1))
  mkdir -p "$dir/data" "$dir/tmp" "$dir/user_files" "$dir/format_schemas" "$dir/log"
  cat > "$dir/users.xml" <<XML
<yandex>
  <profiles><default><max_memory_usage>4000000000</max_memory_usage></default></profiles>
  <users><default><password></password><networks><ip>127.0.0.1</ip><ip>::1</ip></networks>
    <profile>default</profile><quota>default</quota></default></users>
  <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors>
    <result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time></interval></default></quotas>
</yandex>
XML
  cat > "$dir/config.xml" <<XML
<yandex>
  <logger><level>warning</level><log>$dir/log/server.log</log><errorlog>$dir/log/error.log</errorlog><console>0</console></logger>
  <listen_host>127.0.0.1</listen_host>
  <http_port>$http</http_port>
  <tcp_port>$tcp</tcp_port>
  <path>$dir/data/</path>
  <tmp_path>$dir/tmp/</tmp_path>
  <user_files_path>$dir/user_files/</user_files_path>
  <format_schema_path>$dir/format_schemas/</format_schema_path>
  <users_config>$dir/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <mark_cache_size>268435456</mark_cache_size>
  <max_concurrent_queries>50</max_concurrent_queries>
  <mlock_executable>false</mlock_executable>
</yandex>
XML
  echo "$http" > "$dir/http_port"
  clickhouse-server --config-file="$dir/config.xml" >"$dir/log/stdout.log" 2>&1 &
  echo $! > "$dir/pid"
  url="http://127.0.0.1:$http/"
  i=0
  until curl -sf "$url" >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -gt 300 ] || ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
      echo "clickhouse.sh: the server did not start; see $dir/log/" >&2
      tail -5 "$dir/log/error.log" >&2 2>/dev/null || true
      exit 1
    fi
    sleep 0.1
  done
  # The schema, one statement a request (the HTTP interface takes one at a time).
  sed -e 's/--.*$//' "$here/clickhouse/schema.sql" | tr '\n' ' ' | tr ';' '\n' | while read -r q; do
    [ -z "$q" ] || printf '%s' "$q" | curl -sSf --data-binary @- "$url" >/dev/null
  done
  echo "$url"
  ;;
stop)
  [ -f "$dir/pid" ] || exit 0
  pid="$(cat "$dir/pid")"
  kill "$pid" 2>/dev/null || true
  i=0
  while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    [ $i -lt 200 ] || { kill -9 "$pid" 2>/dev/null || true; break; }
    sleep 0.1
  done
  rm -f "$dir/pid"
  ;;
url)
  echo "http://127.0.0.1:$(cat "$dir/http_port")/"
  ;;
*)
  echo "usage: $0 start|stop|url DIR [HTTP_PORT]" >&2
  exit 2
  ;;
esac
