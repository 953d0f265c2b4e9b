#!/bin/sh
# Lays out the Windows edition and packs it: the portable zip
# Varnholt-<version>-win64.zip and the installer Varnholt-<version>-setup.exe
# (Debian's NSIS, windows/varnholt.nsi), both in the build folder.
#   windows/package.sh BUILD DEPS
# The folder Varnholt-<version>-win64/ holds varnholt.exe, the DLLs it loads
# (found by reading the exe's imports, and theirs), img/, sound/, the
# shipped ranking, the IPA fonts and every licence.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "$1" && pwd)
deps=$2
mingw=/usr/x86_64-w64-mingw32

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=Varnholt-$version-win64
stage=$build/$name
rm -rf "$stage"
mkdir -p "$stage/ranking" "$stage/fonts" "$stage/licences"

cp "$build/varnholt.exe" "$stage/"
# The DLLs the exe imports, and those they import, from the cross-built
# libraries and MinGW's zlib; Windows' own DLLs are left out.
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
pending=$stage/varnholt.exe
while [ -n "$pending" ]; do
  next=""
  for file in $pending; do
    for dll in $(imports "$file"); do
      [ -e "$stage/$dll" ] && continue
      for folder in "$deps/bin" "$mingw/lib" "$mingw/bin"; do
        if [ -f "$folder/$dll" ]; then
          cp "$folder/$dll" "$stage/"
          x86_64-w64-mingw32-strip --strip-unneeded "$stage/$dll"
          next="$next $stage/$dll"
          break
        fi
      done
    done
  done
  pending=$next
done
x86_64-w64-mingw32-strip --strip-unneeded "$stage/varnholt.exe"

cp -r "$root/img" "$root/sound" "$stage/"
cp "$root/ranking/default-ranking.txt" "$stage/ranking/"
# The two faces the game asks for (IPAGothic, IPAMincho); the proportional
# ones it never names stay out (14 MB).
cp /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf /usr/share/fonts/opentype/ipafont-mincho/ipam.ttf "$stage/fonts/"
# Licences: Varnholt's own (the code under the Expat licence, the pictures,
# sounds and shipped ranking under CC BY 4.0: debian/copyright says which is
# which), the IPA fonts', every library's (Debian's copyright files), and the
# MinGW-w64 runtime's (libgcc, libstdc++ and winpthread are inside the exe).
cp "$root/debian/copyright" "$stage/licences/varnholt.txt"
cp /usr/share/doc/fonts-ipafont-gothic/copyright "$stage/licences/fonts-ipafont.txt"
cp /usr/share/doc/fonts-ipafont-gothic/Readme_IPAfont00303.txt "$stage/licences/"
cp "$deps"/licences/*.txt "$stage/licences/"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/licences/zlib.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64-runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc-runtime.txt"
# The README in Japanese and English, with the controls of README.md's
# "How to play".
cat > "$stage/README.txt" <<TEXT
Varnholt $version（64 ビット Windows 版） / Varnholt $version for 64-bit Windows

■ 日本語

varnholt.exe を起動してください。このフォルダーがゲームのすべてです。
ランキング（ranking\ranking.txt、最初の起動で ranking\default-ranking.txt
から作られます）、リプレイ、設定は exe の横に保存されるので、USB メモリーに
入れて持ち歩けます。インストーラー版はそれらを %APPDATA%\Varnholt に保存します。

遊び方
- タイトル: 「スタート」をクリックすると説明、「ランキング」でランキング表。
- 説明: S キーで開始。
- ステージ: 左ボタンで撃つ、右ボタンでリロード、ホイールで武器の切り替え。
  - 武器 1: 6 発、リロードは何度でも（選んでいて満タンでないときだけ）。
  - 武器 2: 12 発。武器 3: 25 発、ボタンを押している間は連射。
    どちらも弾が空のときだけ、残りのリロード（×N と表示）があればリロードできます。
  - リロードのたびに全部の武器が 1 秒使えなくなります（黄色のバー）。
  - 兵士は近づくほど大きくなり、大きくなりすぎると残機が 1 減ります。
    横切る衛生兵を撃つと残機が 1 増えます。倒れた兵士が落とす箱で
    武器 2 か 3 のリロードが 1 回増えます。
- ステージクリア: クリックで次へ。ゲームオーバー: A キーでランキングへ。
- 良いスコアなら名前を入力します（日本語入力も使えます）。Enter で確定。
- Esc はどの画面からでもゲームを終えます。
- ウィンドウの大きさは変えられます。F11 か Alt+Enter で全画面と切り替え。

コンソールから varnholt.exe --help でオプションと終了ステータスの一覧。
Varnholt のライセンスは licences\varnholt.txt（プログラムは Expat、絵と音は
CC BY 4.0）、フォントは IPA ゴシックと IPA 明朝（licences\fonts-ipafont.txt）、
各ライブラリのライセンスも licences\ にあります。

■ English

Start varnholt.exe. This folder is the whole game: it keeps the ranking
(ranking\ranking.txt, made from ranking\default-ranking.txt at the first
start), the replays and the settings beside the exe, so it may live on a
USB stick. The installer edition keeps them in %APPDATA%\Varnholt instead.

How to play
- Title: click "スタート" to see the instructions, "ランキング" for the board.
- Instructions: press S to start a run.
- Stage: the left button fires, the right button reloads, the wheel changes
  the weapon.
  - Weapon 1: six shots, unlimited reloads (only while it is selected and
    not full).
  - Weapon 2: twelve shots; weapon 3: 25 shots, automatic while the button
    is held. Both reload only when empty, and only while reloads are left
    (shown as ×N).
  - Every reload locks all weapons for one second (the yellow bar).
  - Soldiers grow as they come closer; one that grows too large costs a
    life. Shoot the medic walking across for a life; a fallen soldier may
    leave a crate that gives weapon 2 or 3 another reload.
- Stage clear: click to go on. Game over: press A for the ranking.
- A good score asks for your name (Japanese input works through your input
  method); Enter confirms.
- Esc ends the game from any screen.
- The window can be resized; F11 or Alt+Enter switches to fullscreen and
  back.

From a console: varnholt.exe --help lists the options and exit statuses.
Varnholt's own licences are in licences\varnholt.txt (the code: Expat; the
pictures and sounds: CC BY 4.0); the fonts are IPA Gothic and IPA Mincho
(licences\fonts-ipafont.txt); each library's licence is in licences\.
TEXT
# Windows' own line ends for the texts a player opens in Notepad, and the
# README marked as UTF-8 (a byte order mark), so that Notepad shows its
# Japanese on any Windows.
sed -i 's/$/\r/' "$stage/README.txt" "$stage/licences/varnholt.txt"
{ printf '\357\273\277'; cat "$stage/README.txt"; } >"$stage/README.txt.new"
mv "$stage/README.txt.new" "$stage/README.txt"
# The same mark on Varnholt's licence, which the installer shows too.
{ printf '\357\273\277'; cat "$stage/licences/varnholt.txt"; } >"$stage/licences/varnholt.txt.new"
mv "$stage/licences/varnholt.txt.new" "$stage/licences/varnholt.txt"

# The portable zip, with the files in a fixed order, no extra fields, and
# every file dated as the build (SOURCE_DATE_EPOCH, from windows/build.sh):
# one commit packs to the same bytes.
zip_file=$build/$name.zip
rm -f "$zip_file"
find "$stage" -exec touch -h -d "@${SOURCE_DATE_EPOCH:-0}" {} +
(cd "$build" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D "$zip_file" -@)

# The installer: everything in the folder, plus the mark that tells the game
# it was installed (see src/os/places_windows.cpp). The uninstaller
# removes exactly the files listed here; both first check that none of them
# is in use (the second list).
list=$build/installed-files.nsh
in_use_list=$build/installed-files-in-use.nsh
(cd "$stage" && find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g') > "$build/installed-files.txt"
sed 's|.*|  Delete "$INSTDIR\\&"|' "$build/installed-files.txt" > "$list"
sed 's|.*|  !insertmacro FILE_IN_USE "$INSTDIR\\&"|' "$build/installed-files.txt" > "$in_use_list"
(cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|') >> "$list"
setup=$build/Varnholt-$version-setup.exe
# The installer's side picture, from the game's own pictures.
side=$build/windows/installer-side.bmp
python3 "$here/make_bitmap.py" "$side" "$root/img/bg.png" "$root/img/teki1.png"
# NSIS keeps the time of each file it packs, this one's too.
touch -d "@${SOURCE_DATE_EPOCH:-0}" "$side"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$list" -DFILES_IN_USE="$in_use_list" -DOUTFILE="$setup" \
  -DLICENCE="$stage/licences/varnholt.txt" -DSIDE="$side" -DICON="$build/windows/varnholt.ico" "$here/varnholt.nsi"

echo "package: $zip_file"
echo "package: $setup"
