#!/usr/bin/env bash
# Makes KivoIDE's icons in this folder: pictures from the Adwaita icon theme
# (Debian's adwaita-icon-theme, CC-BY-SA 3.0 / LGPL-3; see LICENSE-icons.txt)
# scaled to the sizes the IDE's lists use, and the completion-list badges drawn
# here. Run it again after changing a row; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")"
theme=/usr/share/icons/Adwaita/48x48
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[[ -d $theme ]] || { echo "make-icons: install adwaita-icon-theme" >&2; exit 1; }

# from the theme: output name, size, theme picture
take() { convert "$theme/$3" -resize "$2x$2" -strip "PNG32:$1"; }
# a badge: output name, size, RGB background, letter
badge() {
  convert -size "$2x$2" xc:none -fill "$3" -draw "roundrectangle 1,1 $(($2-2)),$(($2-2)) 4,4" \
    -font "$font" -pointsize $(($2*5/8)) -fill white -gravity center -annotate +0+1 "$4" -strip "PNG32:$1"
}

while read -r out size pic; do
  [[ -z $out || $out == \#* ]] && continue
  take "${out//+/ }" "$size" "$pic"
done <<'LIST'
Code+File_48px.png 48 mimetypes/text-x-script.png
Folder_48px.png 48 places/folder.png
Close+Window_48px.png 48 legacy/window-close.png
Cut_48px.png 48 legacy/edit-cut.png
Play_48px.png 48 legacy/media-playback-start.png
Stop_48px.png 48 legacy/media-playback-stop.png
Gears_48px.png 48 legacy/preferences-system.png
About_48px.png 48 legacy/help-about.png
Open_48px.png 48 legacy/document-open.png
Save_48px.png 48 legacy/document-save.png
Image_48px.png 48 mimetypes/image-x-generic.png
Search_48px.png 48 legacy/edit-find.png
Grid+View_48px.png 48 mimetypes/x-office-spreadsheet.png
DirverChip.png 48 mimetypes/application-x-firmware.png
Console_48px.png 48 legacy/utilities-terminal.png
Refresh_28px.png 28 legacy/view-refresh.png
Error_48px.png 48 legacy/dialog-error.png
Warning_20px.png 20 legacy/dialog-warning.png
Info_48px.png 48 legacy/dialog-information.png
Copy_48px.png 48 legacy/edit-copy.png
Paste_48px.png 48 legacy/edit-paste.png
Full+Image_48px.png 48 legacy/insert-image.png
Code_48px.png 48 mimetypes/text-x-generic.png
Ghost_48px.png 48 legacy/applications-games.png
Hierarchy_48px.png 48 places/network-workgroup.png
TodoFixme.png 20 legacy/emblem-important.png
TodoBug.png 20 legacy/dialog-error.png
TodoWarning.png 20 legacy/dialog-warning.png
TodoTodo.png 20 legacy/appointment-soon.png
TodoHack.png 20 legacy/emblem-system.png
TodoTemp.png 20 legacy/edit-clear.png
TodoNote.png 20 legacy/dialog-information.png
TodoOptimize.png 20 legacy/emblem-favorite.png
TodoRefactor.png 20 legacy/edit-find-replace.png
LIST

while read -r out letter colour; do
  [[ -z $out ]] && continue
  badge "$out" 20 "$colour" "$letter"
done <<'LIST'
SuggestText.png T #6E7585
SuggestClass.png C #C27C2E
SuggestConstant.png K #8A5CC2
SuggestError.png ! #B4544E
SuggestKeyword.png k #1A63A6
SuggestMethod.png m #2E7D45
SuggestModule.png M #A6631A
SuggestFunction.png f #2E7D45
SuggestProperty.png p #4B91D7
SuggestVar.png v #3A79B2
SuggestFModule.png N #7D6A2E
SuggestLibFunction.png L #2E6F7D
SuggestStdFunction.png s #2E7D6A
SuggestEnum.png E #8A7A2E
SuggestOperator.png o #687186
LIST

# The ribbon's large buttons, by position (Ribbon/NN.png).
mkdir -p Ribbon
n=0
while read -r pic; do
  [[ -z $pic ]] && continue
  take "Ribbon/$(printf %02d $n).png" 32 "$pic"
  n=$((n + 1))
done <<'LIST'
legacy/document-open.png
legacy/document-save.png
legacy/window-close.png
legacy/document-new.png
legacy/system-file-manager.png
mimetypes/text-x-script.png
mimetypes/image-x-generic.png
legacy/applications-games.png
legacy/utilities-terminal.png
legacy/dialog-error.png
legacy/preferences-system.png
legacy/help-about.png
legacy/system-run.png
legacy/media-playback-start.png
legacy/media-playback-stop.png
legacy/go-jump.png
legacy/go-down.png
legacy/go-next.png
mimetypes/application-x-firmware.png
mimetypes/x-office-spreadsheet.png
mimetypes/audio-x-generic.png
places/network-workgroup.png
legacy/edit-find.png
legacy/accessories-text-editor.png
legacy/software-update-available.png
devices/computer.png
legacy/media-record.png
legacy/dialog-information.png
legacy/emblem-system.png
legacy/applications-utilities.png
legacy/applications-development.png
legacy/preferences-other.png
devices/computer.png
mimetypes/x-office-drawing.png
legacy/emblem-package.png
legacy/applications-engineering.png
devices/media-removable.png
mimetypes/x-office-document.png
legacy/edit-select-all.png
legacy/list-add.png
LIST
echo "make-icons: done"
