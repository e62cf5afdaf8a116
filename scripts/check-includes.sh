#!/usr/bin/env bash
# Checks the layering of ORVEX's own modules: a file includes headers of its own module or of
# modules on a lower level, never of a higher one (README, "Layout"). Run from the test command.
#
#   0 text   1 config, extlib   2 core, tools   3 platform, resources   4 base
#   5 outbound, commands, nodelist, logmon (the windows)   6 shell
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

declare -A level=(
  [text]=0 [config]=1 [extlib]=1 [core]=2 [tools]=2 [platform]=3 [resources]=3 [base]=4
  [outbound]=5 [commands]=5 [nodelist]=5 [logmon]=5 [shell]=6
)

# The module a quoted include names, or nothing for a header beside the file.
module_of_include() {
  local name=$1
  if [ -e "src/extlib/$name" ]; then echo extlib
  elif [ -e "src/platform/include/$name" ]; then echo platform
  elif [ -e "src/$name" ] || [ -e "$name" ]; then echo "${name%%/*}"
  fi
}

status=0
for module in config core base outbound commands nodelist logmon shell tools; do
  directory=src/$module
  [ "$module" = tools ] && directory=tools
  [ -d "$directory" ] || continue
  while IFS= read -r -d '' file; do
    while IFS= read -r name; do
      included=$(module_of_include "$name")
      [ -n "$included" ] && [ "$included" != "$module" ] || continue
      if [ -z "${level[$included]+set}" ]; then
        echo "$file: includes \"$name\" of module $included, which has no level" >&2
        status=1
      elif [ "${level[$included]}" -gt "${level[$module]}" ]; then
        echo "$file: $module (level ${level[$module]}) includes \"$name\" of $included (level ${level[$included]})" >&2
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(find "$directory" \( -name '*.h' -o -name '*.cpp' \) -print0)
done
[ $status -eq 0 ] && echo "Includes follow the layers."
exit $status
