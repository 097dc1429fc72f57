# Installs the Debian packages the build needs, when any is missing, and configures a build
# folder with the flags the scripts share. Sourced by scripts/run and scripts/test.

plmxml_packages="g++ make cmake pkg-config libtinyxml-dev qtbase5-dev libboost-dev libgtest-dev libcoin-dev zlib1g-dev liblzma-dev libtinygltf-dev libgl-dev libegl-dev libgl1-mesa-dri"

plmxml_install_missing() {
    local missing=""
    local p
    for p in $plmxml_packages "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
            || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages:$missing" >&2
        echo "run: sudo apt-get update && sudo apt-get install -y --no-install-recommends$missing" >&2
        return 1
    fi
    echo "installing:$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >&2 || return 1
    apt-get install -y -q --no-install-recommends $missing >&2
}

# Configures the build folder DIR with the flags every build of the scripts shares (warnings are
# errors) and the options that follow; scripts/run and scripts/test use one build/ folder, so
# that neither rebuilds what the other built.
#   plmxml_configure DIR [CMAKE OPTIONS...]
plmxml_configure() {
    local dir="$1"; shift
    cmake -S "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)" -B "$dir" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLMXML_WERROR=ON "$@"
}
