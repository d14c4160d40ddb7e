#!/usr/bin/env bash
# The layers of src/ point one way. Each folder may include only itself and
# the folders listed for it here: the platform knows no app code, the shared
# helpers (common/) only the platform, each feature only common/ and the
# platform, and start-up (app/) every folder. A feature that includes another
# feature or start-up, or any include that climbs a layer, fails the test and
# is named. Usage: layers_test.sh SRC_DIR
set -euo pipefail
src=${1:?usage: layers_test.sh SRC_DIR}

declare -A allowed=(
    [platform]="platform"
    [common]="common platform"
    [screens]="screens common platform"
    [audio]="audio common platform"
    [ads]="ads common platform"
    [outreach]="outreach common platform"
    [app]="app screens audio ads outreach common platform"
)

status=0
while IFS= read -r file; do
    rel=${file#"$src"/}
    folder=${rel%%/*}
    if [[ -z ${allowed[$folder]+x} ]]; then
        echo "layers: $rel is in a folder of no layer ($folder)"
        status=1
        continue
    fi
    # Every quoted include that names a folder of src/.
    while IFS= read -r target; do
        [[ $target == */* ]] || continue
        to=${target%%/*}
        [[ -n ${allowed[$to]+x} ]] || continue
        if [[ " ${allowed[$folder]} " != *" $to "* ]]; then
            echo "layers: $rel includes $target: $folder/ may include only ${allowed[$folder]}"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)
exit $status
