#!/usr/bin/env bash
# The layers of src/ point one way. Each layer may include only itself and
# the layers listed for it here: the platform's core knows no backend and no
# app code; libsndfile's backend only the core; the SDL backend the core and
# libsndfile's; the shared helpers (common/) only the core; each feature only
# common/ and the core; start-up (app/) every app folder and the core; only
# the desktop program (app/main.cpp) picks the SDL backend, and only the web
# program (app/main_web.cpp) the web backend. A layer is the
# longest of these paths that a file's path starts with. A feature that
# includes another feature or start-up, or any include that climbs a layer,
# fails the test and is named; so does a file in a folder of no layer.
# Usage: layers_test.sh SRC_DIR
set -euo pipefail
src=${1:?usage: layers_test.sh SRC_DIR}

declare -A allowed=(
    [platform]="platform"
    [platform/sndfile]="platform/sndfile platform"
    [platform/sdl]="platform/sdl platform/sndfile platform"
    [platform/web]="platform/web platform"
    [common]="common platform"
    [screens]="screens common platform"
    [audio]="audio common platform"
    [ads]="ads common platform"
    [outreach]="outreach common platform"
    [app]="app screens audio ads outreach common platform"
    [app/main.cpp]="app screens audio ads outreach common platform platform/sdl"
    [app/main_web.cpp]="app screens audio ads outreach common platform platform/web"
)

# Every folder that holds code; the core's audio is part of the core.
folders=" platform platform/audio platform/sndfile platform/sdl platform/web common screens audio ads outreach app "

# The layer of a path inside src/: the longest key of `allowed` it starts
# with, or nothing.
layer_of() {
    local path=$1 best="" key
    for key in "${!allowed[@]}"; do
        if [[ $path == "$key" || $path == "$key"/* ]] && ((${#key} > ${#best})); then
            best=$key
        fi
    done
    echo "$best"
}

status=0
while IFS= read -r file; do
    rel=${file#"$src"/}
    folder=$(dirname "$rel")
    layer=$(layer_of "$rel")
    if [[ $folders != *" $folder "* || -z $layer ]]; then
        echo "layers: $rel is in a folder of no layer ($folder)"
        status=1
        continue
    fi
    # Every quoted include that names a folder of src/.
    while IFS= read -r target; do
        [[ $target == */* ]] || continue
        to=$(layer_of "$target")
        [[ -n $to ]] || continue
        if [[ " ${allowed[$layer]} " != *" $to "* ]]; then
            echo "layers: $rel includes $target: $layer may include only ${allowed[$layer]}"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" \( -name '*.h' -o -name '*.cpp' \) | sort)
exit $status
