#!/bin/sh
# The game's folders are layers, lowest first: platform < core < combat < player < level < flow
# < app. Fails, naming each line, when a file includes a folder above its own.
# Usage: include_layers.sh SOURCE_DIR
set -u
cd "$1" || exit 2
rank() {
  case "$1" in
    platform) echo 0 ;; core) echo 1 ;; combat) echo 2 ;; player) echo 3 ;;
    level) echo 4 ;; flow) echo 5 ;; app) echo 6 ;; *) echo -1 ;;
  esac
}
bad=0
for folder in platform core combat player level flow; do
  own=$(rank "$folder")
  for file in $(find "$folder" -name '*.h' -o -name '*.cpp' | sort); do
    for used in $(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)/.*|\1|p' "$file" | sort -u); do
      r=$(rank "$used")
      if [ "$r" -gt "$own" ]; then
        grep -n "#[[:space:]]*include[[:space:]]*\"$used/" "$file" | sed "s|^|$file:|; s|\$|  ($folder may not include $used)|"
        bad=1
      fi
    done
  done
done
[ "$bad" = 0 ] && echo "no include runs up the layers"
exit "$bad"
