; The Varnholt installer, made by windows/package.sh with Debian's NSIS:
; the game in Program Files, a Start menu entry, an uninstaller and an entry
; in Add/Remove Programs. The player's ranking, replays and settings live in
; %APPDATA%\Varnholt and are never touched by the installer or the
; uninstaller. Silent with /S.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnholt"

Name "Varnholt ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Varnholt"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Varnholt"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  FileOpen $0 "$INSTDIR\installed.txt" w
  FileWrite $0 "Installed by the Varnholt installer: the game keeps the player's files in %APPDATA%\Varnholt.$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Varnholt"
  CreateShortcut "$SMPROGRAMS\Varnholt\Varnholt.lnk" "$INSTDIR\varnholt.exe" "" "$INSTDIR\varnholt.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Varnholt"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Varnholt"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\varnholt.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  !include "${FILES}"
  Delete "$INSTDIR\installed.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Varnholt\Varnholt.lnk"
  RMDir "$SMPROGRAMS\Varnholt"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
