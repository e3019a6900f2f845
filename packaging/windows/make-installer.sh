#!/usr/bin/env bash
# Makes the NSIS installer of an installed Windows folder:
#   make-installer.sh BUILD_DIR STAGE VERSION OUTFILE
# BUILD_DIR is the Windows build (it has the icon), STAGE the folder that
# cmake --install made. The installer's file list is written beside OUTFILE,
# so that the uninstaller removes exactly those files, and the installer checks
# that it can replace each before it copies any.
set -euo pipefail
build=$(cd "$1" && pwd)
stage=$(cd "$2" && pwd)
version=$3
setup=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
here=$(cd "$(dirname "$0")" && pwd)

files=${setup%.exe}-files.nsh
{
    echo '!macro InstallFiles'
    (cd "$stage" && find . -type d ! -name . | sed 's|^\./||') | while read -r dir; do
        echo "    CreateDirectory \"\$INSTDIR\\${dir//\//\\}\""
    done
    (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
        echo "    File \"/oname=${file//\//\\}\" \"$stage/$file\""
    done
    echo '!macroend'
    echo '!macro RemoveFiles'
    (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
        echo "    Delete /REBOOTOK \"\$INSTDIR\\${file//\//\\}\""
    done
    (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r dir; do
        echo "    RMDir /REBOOTOK \"\$INSTDIR\\${dir//\//\\}\""
    done
    echo '!macroend'
    echo '!macro CheckFiles'
    (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
        echo "    StrCpy \$R8 \"\$INSTDIR\\${file//\//\\}\""
        echo "    Call Writable"
    done
    echo '!macroend'
} >"$files"

size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -WX -DVERSION="$version" -DFILES="$files" -DICON="$build/packaging/windows/glass.ico" \
    -DSIZE_KB="$size_kb" -DOUTFILE="$setup" "$here/installer.nsi"
