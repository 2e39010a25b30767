#!/usr/bin/env bash
# Installs the built program into a temporary prefix and checks what a user
# gets: the layout, the desktop entry and AppStream metadata (validated), the
# installed program starting on its bundled data, the Debian package built
# from the same rules (its fields and contents), and the packaged program
# started as a user would: on a data folder of its own laid out as Windows
# makes one, against a loopback translation service named on its command
# line.
#
# usage: install_test.sh <build dir> <source dir> <app id> <translation-standin>
# CMAKE_COMMAND and CPACK_COMMAND may name the tools to use.
set -euo pipefail

build=$1
source=$2
id=$3
standin=$4
cmake=${CMAKE_COMMAND:-cmake}
cpack=${CPACK_COMMAND:-cpack}
export LC_ALL=C.UTF-8

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() {  # check <description> <command...>
  local what=$1
  shift
  "$@" || fail "$what"
}

# --- install into a prefix --------------------------------------------------
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }

app=$prefix/lib/card-browser
desktop=$prefix/share/applications/$id.desktop
icon=$prefix/share/icons/hicolor/128x128/apps/$id.png
metainfo=$prefix/share/metainfo/$id.metainfo.xml

check "program installed and executable" test -x "$app/card-browser" -a ! -L "$app/card-browser"
check "bin/card-browser is a relative link" \
  test "$(readlink "$prefix/bin/card-browser")" = ../lib/card-browser/card-browser
check "bin/card-browser resolves to the program beside the data" \
  test "$(readlink -f "$prefix/bin/card-browser")" = "$(readlink -f "$app/card-browser")"
# The data folder holds the sample exactly, and nothing but it and the program.
check "sample data installed beside the program" \
  diff -r --exclude=card-browser "$source/data/sample" "$app"
for f in "$desktop" "$icon" "$metainfo"; do
  check "$f installed" test -f "$f"
done

# The icon is a 128x128 PNG, as its folder says.
png_head=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
check "icon is a PNG" test "${png_head:0:16}" = 89504e470d0a1a0a
check "icon is 128x128" test "${png_head:32:16}" = 0000008000000080

# The files name each other (the metadata's launchable is checked below).
check "desktop entry names the icon" grep -qx "Icon=$id" "$desktop"
check "metainfo id" grep -q "<id>$id</id>" "$metainfo"

# Both validators, with nothing to remark (hints and infos included).
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then :; else
  fail "desktop-file-validate: $out"
fi
# validate-tree checks the metadata and that the desktop entry it launches
# is installed beside it. No URLs are in the metadata; --no-net keeps the
# validator from fetching anything it might want to check.
if ! out=$(appstreamcli validate-tree --strict --no-net "$prefix" 2>&1); then
  fail "appstreamcli validate-tree: $out"
fi

# --- the installed program starts on its bundled data -----------------------
# Started through the bin/ link from another folder, so the run directory
# must come from the program's own file. Every run keeps its settings and
# caches here, away from the user's, and hears of no service from the
# environment.
mkdir -p "$work/config" "$work/cache"
run_with() {  # run_with <program> <log> [NAME=value...] [-- arguments...]; leaves the pid in $program
  local binary=$1 log=$2 env=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  (cd / && exec env -u CARD_BROWSER_TRANSLATION_URL XDG_CONFIG_HOME="$work/config" \
     XDG_CACHE_HOME="$work/cache" "${env[@]}" "$binary" "$@" >"$log" 2>&1) &
  program=$!
  pids+=("$program")
}
run_program() {  # run_program <log> [NAME=value...] [-- arguments...]
  run_with "$prefix/bin/card-browser" "$@"
}
end_program() {  # end_program <what>: SIGTERM, expect a clean exit
  local what=$1 status=0
  if ! kill -0 "$program" 2>/dev/null; then
    wait "$program" || status=$?
    fail "$what: ended by itself (status $status)"
    return
  fi
  kill -TERM "$program"
  wait "$program" || status=$?
  [ "$status" -eq 0 ] || fail "$what: status $status after SIGTERM"
}

run_program "$work/offscreen.log" QT_QPA_PLATFORM=offscreen
sleep 1
end_program "offscreen run"

first_line_of() {  # first_line_of <file>: its first line once written, within 10 s (else empty)
  local line=
  for _ in $(seq 100); do
    line=$(head -n1 "$1" 2>/dev/null)
    [ -n "$line" ] && break
    sleep 0.1
  done
  printf '%s' "$line"
}

# On an X server of its own the window is there to see: mapped, with the
# class the desktop entry's StartupWMClass names and the first sample role
# as its caption (without its data the caption is the program's name).
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=("$!")
display=$(first_line_of "$work/display")
if [ -z "$display" ]; then
  fail "Xvfb did not start: $(cat "$work/xvfb.log")"
else
  run_program "$work/x11.log" QT_QPA_PLATFORM=xcb DISPLAY=":$display"
  wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
  caption=
  for _ in $(seq 100); do
    window=$(DISPLAY=":$display" xdotool search --onlyvisible --class "^$wm_class\$" 2>/dev/null |
             head -n1) || true
    if [ -n "$window" ]; then
      caption=$(DISPLAY=":$display" xdotool getwindowname "$window")
      [ -n "$caption" ] && break
    fi
    sleep 0.1
  done
  check "window of class $wm_class shows the first role (caption '$caption')" \
    test "$caption" = Necromancer
  end_program "X11 run"
fi

# --- the Debian package ------------------------------------------------------
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "one .deb expected: ${debs[*]}"; exit 1; }
deb=${debs[0]}

check "package name" test "$(dpkg-deb --field "$deb" Package)" = card-browser
depends=$(dpkg-deb --field "$deb" Depends)
# The program links Qt, ICU and libgettextpo (PO files), opens libcurl at run
# time and draws with the CJK fonts; Qt's own words come from its Chinese
# translations.
for dep in libqt6widgets6 libqt6gui6 libqt6core6 libicu72 libgettextpo0 libcurl4 fonts-noto-cjk qt6-translations-l10n libc6; do
  [[ ", $depends," == *", $dep "* || ", $depends," == *", $dep,"* ]] ||
    fail "Depends lacks $dep: $depends"
done

contents=$(dpkg-deb --contents "$deb")
for path in ./usr/lib/card-browser/card-browser \
            "./usr/lib/card-browser/1级图标.jpg" \
            ./usr/lib/card-browser/Configuration/Paladin/Paladin.jpg \
            "./usr/lib/card-browser/Configuration/剑圣/卡牌16.card_description" \
            "./usr/share/applications/$id.desktop" \
            "./usr/share/icons/hicolor/128x128/apps/$id.png" \
            "./usr/share/metainfo/$id.metainfo.xml"; do
  grep -qF " $path" <<<"$contents" || fail "package lacks $path"
done
grep -qF " ./usr/bin/card-browser -> ../lib/card-browser/card-browser" <<<"$contents" ||
  fail "package lacks the bin/card-browser link"
grep -E '^-rwxr-xr-x root/root .* \./usr/lib/card-browser/card-browser$' <<<"$contents" >/dev/null ||
  fail "program not an executable owned by root"

# Unpacked, the package holds the same tree as the install: the same names,
# and the same data, desktop files and link (the program is stripped in the
# package, so only its presence is compared).
unpacked=$work/unpacked/usr
dpkg-deb --extract "$deb" "$work/unpacked"
check "package and install list the same files" \
  diff <(cd "$prefix" && find . | sort) <(cd "$unpacked" && find . | sort)
check "package data equals the sample" \
  diff -r --exclude=card-browser "$source/data/sample" "$unpacked/lib/card-browser"
check "package share/ equals the installed one" diff -r "$prefix/share" "$unpacked/share"
check "packaged program is executable" test -x "$unpacked/lib/card-browser/card-browser"

# --- the packaged program on the user's own data and service ----------------
# A data folder as a Windows archive unpacks: every name in its raw 936
# bytes, pictures ending .JPG, name and description files in mixed case, and
# a frame picture of its own. The role's first cards carry their
# translation; three do not, and are asked for, in card order, as UTF-8.
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
mine=$work/my-cards
role=$mine/Configuration/$(gbk 圣骑士)
mkdir -p "$role"
samples=$source/data/sample/Configuration/Paladin
cp "$source/data/sample/1级图标.jpg" "$mine/$(gbk 1级图标).JPG"
cp "$samples/Paladin.jpg" "$role/$(gbk 圣骑士).JPG"
declare -A pending=([3]="Deal 3 damage." [8]="造成6点伤害" [14]="Gain 5 armor.")
for n in $(seq 16); do
  card=$(gbk "卡牌$n")
  cp "$samples/卡牌$n.jpg" "$role/$card.JPG"
  gbk "骑士$n" >"$role/$card.Card_Name"
  if [ -n "${pending[$n]:-}" ]; then
    gbk "${pending[$n]}" >"$role/$card.CARD_DESCRIPTION"
  else
    { printf 'Draw a card.#FUGE#'; gbk "抽一张牌"; } >"$role/$card.Card_Description"
  fi
done
form() {  # the form body the program posts for one text (UTF-8)
  printf 'srcLanguage=en&tgtLanguage=zh&srcText=%s&viewType=&source=&bizType=general\n' \
    "$(printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n' | sed 's/../%&/g' | tr a-f A-F)"
}
expected=$(for n in 3 8 14; do form "${pending[$n]}"; done)

requests=$work/requests.log
: >"$requests"
"$standin" --port 0 --log "$requests" >"$work/standin.out" 2>&1 &
pids+=("$!")
port=$(first_line_of "$work/standin.out")
case "$port" in
  ''|*[!0-9]*) fail "translation-standin did not start: $(cat "$work/standin.out")" ;;
  *)
    url=https://127.0.0.1:$port/translationopenseviceapp/trans/TranslateTextAddAlignment.do
    run_with "$unpacked/bin/card-browser" "$work/own-data.log" QT_QPA_PLATFORM=offscreen \
      -- --translation-url "$url" "$mine"
    for _ in $(seq 300); do
      [ "$(wc -l <"$requests")" -ge 3 ] && break
      kill -0 "$program" 2>/dev/null || break
      sleep 0.1
    done
    end_program "packaged program on its own data"
    check "the service got the own data's three texts, in card order (got: $(cat "$requests"))" \
      test "$(cat "$requests")" = "$expected"
    ;;
esac

# --- the packaged program's PO exchange, without a display ------------------
# The own data exported to a PO file, one entry's msgstr edited, imported:
# exactly that card's description changes, in 936, its undo record kept.
po_run() {  # po_run <log> <arguments...>: the packaged program with no display
  local log=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_STATE_HOME="$work/state" \
    timeout 60 "$unpacked/bin/card-browser" "$@" >"$log" 2>&1
}
descriptions() { for n in $(seq 16); do md5sum <"$role/$(gbk "卡牌$n").$([ -n "${pending[$n]:-}" ] && echo CARD_DESCRIPTION || echo Card_Description)"; done; }
po=$work/my-cards.po
if po_run "$work/export.log" --export-po "$po" "$mine"; then
  check "export says what it wrote ($(cat "$work/export.log"))" grep -q "已导出 16 条" "$work/export.log"
  before=$(descriptions)
  # The first "抽一张牌" is card 1's.
  sed -i '0,/^msgstr "抽一张牌"$/s//msgstr "摸一张牌"/' "$po"
  if po_run "$work/import.log" --import-po "$po" "$mine"; then
    check "import wrote one file ($(cat "$work/import.log"))" grep -q "写入 1 个文件" "$work/import.log"
    check "card 1 holds the imported text in 936" \
      test "$(cat "$role/$(gbk 卡牌1).Card_Description")" = "Draw a card.#FUGE#$(gbk 摸一张牌)"
    check "no other description changed" \
      test "$(descriptions | tail -n +2)" = "$(printf '%s\n' "$before" | tail -n +2)"
    check "the undo record is kept for the window" test -n "$(ls "$work/state/card-browser/undo")"
  else
    fail "import-po exited $?: $(cat "$work/import.log")"
  fi
else
  fail "export-po exited $?: $(cat "$work/export.log")"
fi
po_run "$work/usage.log" --export-po && status=0 || status=$?
check "a PO command without its file exits 2 (got $status)" test "$status" = 2

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install and package checks passed"
