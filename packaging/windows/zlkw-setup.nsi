; The Windows installer of 琥珀岗哨--数据保险柜 (zlkw.exe, zlkw-tool.exe).
;
;   makensis -DVERSION=3.0.0.18 -DPROGRAM_DIR=build-windows/program \
;            -DOUTFILE=zlkw-setup-3.0.0.18.exe packaging/windows/zlkw-setup.nsi
;
; PROGRAM_DIR is the program directory the build laid out; the installer
; takes its whole tree, whatever it holds (list-program-files.sh lists it
; while this script compiles, which needs makensis on a POSIX host).
;
; The programs refuse to run anywhere but beside the host system's
; System.ini, so the installer installs into the host system's directory
; and nowhere else: a directory without System.ini is refused on the
; directory page and again before anything is copied, since a silent
; install (/S /D=...) never shows that page.
;
; What stays the shop's: System.ini, the database, BackUp\ and whatever the
; shop or the programs made are never touched. An existing zlkw.ini holds
; the shop's settings and login and is never overwritten; where there was
; none the installer puts the sample there and notes so in its record, and
; the uninstaller removes that sample only while it is byte for byte the
; sample: from the first change on (the first start writes the upload time
; and the login into it) it is the shop's.
;
; The record of an installation is its Add/Remove Programs entry,
; HKLM\${UNINSTALL_KEY} when the installer may write there, else the same
; key under HKCU. There is one entry per machine: it belongs to the
; installation named by its InstallLocation, and an uninstaller elsewhere
; leaves it and its start menu entry alone.
;
; Exit codes besides NSIS's own (0 done, 1 cancelled, 2 aborted):
; 3 not a host system's directory, 4 programs in use, 5 Windows too old.
;
; The programs and the installer are 32-bit: one installer for 32-bit and
; 64-bit Windows. On a 64-bit Windows its registry entries land in the
; 32-bit view (WOW6432Node), where Add/Remove Programs finds them too.

Unicode true
Target x86-unicode

!ifndef VERSION
  !error "makensis -DVERSION=<a.b.c.d> is needed"
!endif
!ifndef PROGRAM_DIR
  !error "makensis -DPROGRAM_DIR=<the laid-out program directory> is needed"
!endif
!ifndef OUTFILE
  !error "makensis -DOUTFILE=<zlkw-setup-VERSION.exe> is needed"
!endif

!define PRODUCT "琥珀岗哨--数据保险柜"
!define PUBLISHER "翎舟"
!define UNINSTALLER "zlkw-uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\zlkw"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SHORTCUT "${PRODUCT}.lnk"
!define EXIT_NOT_HOST_DIRECTORY 3
!define EXIT_PROGRAMS_IN_USE 4
!define EXIT_WINDOWS_TOO_OLD 5
; Qt 5.15, which the programs are built on, needs Windows 7 with Service
; Pack 1 or later.

!tempfile PROGRAM_FILES
!system '"${__FILEDIR__}/list-program-files.sh" "${PROGRAM_DIR}" "${PROGRAM_FILES}" "${UNINSTALLER}"' = 0
!include /CHARSET=UTF8 "${PROGRAM_FILES}"
!delfile "${PROGRAM_FILES}"

!include MUI2.nsh
!include LogicLib.nsh
!include WinVer.nsh
!include x64.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; Ends with a backslash, so that a folder chosen through "浏览" is taken as
; it is instead of getting a subfolder appended.
InstallDir "C:\"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ManifestDPIAware true
; Windows tells its true version only to a program that declares it knows it.
ManifestSupportedOS all
SetCompressor /SOLID lzma
AllowSkipFiles off
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

; 1 when the zlkw.ini beside the programs is the installer's sample.
Var SettingsFromSample
; The start menu entry an earlier installation here made, or "".
Var EarlierShortcut
; The first program file that cannot be written now, or "".
Var InUse
; The uninstaller's: 1 when the Add/Remove Programs entry is this
; directory's (and SHCTX then points at its root).
Var RecordFound

!define MUI_ABORTWARNING
; The owner reads what was kept (zlkw.ini) and where the uninstall entry went.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!define MUI_WELCOMEPAGE_TITLE "安装 ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "琥珀岗哨每天在设定的时间把本店主系统的数据库打包，上传到备份服务。$\r$\n$\r$\n\
它必须装在主系统的目录里，也就是放着 System.ini 的那个目录。安装程序把琥珀岗哨的程序和它用到的文件复制到那里；\
本店已有的设置文件 zlkw.ini 保持原样，System.ini、数据库和 BackUp 文件夹都不会被改动。$\r$\n$\r$\n\
如果琥珀岗哨正在运行，请先在托盘图标的菜单里选“退出”，再继续。"
!insertmacro MUI_PAGE_WELCOME

!define MUI_PAGE_HEADER_TEXT "选择主系统目录"
!define MUI_PAGE_HEADER_SUBTEXT "琥珀岗哨装在主系统的目录里，和 System.ini 放在一起。"
!define MUI_DIRECTORYPAGE_TEXT_TOP "请选择主系统的目录，即放着 System.ini 的目录。$\r$\n\
琥珀岗哨只在这个目录里运行；没有 System.ini 的目录不能安装（“下一步”按钮不可用）。"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "主系统目录"
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_COMPONENTSPAGE_TEXT_TOP "程序文件总会安装。开始菜单快捷方式可以不要。"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS

!insertmacro MUI_PAGE_INSTFILES

!define MUI_FINISHPAGE_TITLE "${PRODUCT} 已安装"
!define MUI_FINISHPAGE_TEXT "琥珀岗哨已装入 $INSTDIR。$\r$\n$\r$\n\
第一次启动时，它会询问每天的上传时间和备份服务的账号。\
以后可以在控制面板的“程序和功能”里卸载它；卸载只删除这次安装的文件。"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "将从下面的目录删除琥珀岗哨的程序文件、开始菜单快捷方式和卸载信息。$\r$\n\
主系统的文件（System.ini、数据库）、BackUp 文件夹和本店的设置 zlkw.ini 都会保留；\
只有安装时放入、从未改动过的示例 zlkw.ini 会一起删除。请先退出正在运行的琥珀岗哨。"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "${PUBLISHER}"

; --- Actions on the generated lists -----------------------------------------

!macro ZLKW_CREATE_DIRECTORY RELATIVE
  CreateDirectory "$INSTDIR\${RELATIVE}"
!macroend

!macro ZLKW_COPY_FILE RELATIVE SOURCE
  File "/oname=$INSTDIR\${RELATIVE}" "${SOURCE}"
!macroend

!macro ZLKW_REMOVE_FILE RELATIVE SOURCE
  Delete "$INSTDIR\${RELATIVE}"
!macroend

; Folders go only when empty: whatever else lies in them is not ours.
!macro ZLKW_REMOVE_EMPTY_DIRECTORY RELATIVE
  RMDir "$INSTDIR\${RELATIVE}"
!macroend

; Windows refuses to open a running program, or a library it has loaded,
; for writing; so does it a file another process holds without sharing.
!macro ZLKW_NOTE_IN_USE RELATIVE SOURCE
  ${If} $InUse == ""
  ${AndIf} ${FileExists} "$INSTDIR\${RELATIVE}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${RELATIVE}" a
    ${If} ${Errors}
      StrCpy $InUse "${RELATIVE}"
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
!macroend

; Copying over a running client would leave half an installation, and
; removing its files under it half an uninstallation: the owner ends it
; first (in silent mode nobody can, and the run ends with nothing changed).
!macro ZLKW_CHECK_PROGRAMS_FREE_FUNCTION PREFIX
Function ${PREFIX}CheckProgramsFree
  retry:
    StrCpy $InUse ""
    !insertmacro ZLKW_FOR_EACH_FILE ZLKW_NOTE_IN_USE
    StrCmp $InUse "" done
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$InUse 正在使用中，无法替换或删除。$\r$\n$\r$\n\
请先在琥珀岗哨托盘图标的菜单里选“退出”（正在上传时请等它结束），然后点“重试”。" /SD IDCANCEL IDRETRY retry
    DetailPrint "$InUse 正在使用中：琥珀岗哨还在运行，什么也没有改动。"
    SetErrorLevel ${EXIT_PROGRAMS_IN_USE}
    Abort
  done:
FunctionEnd
!macroend
!insertmacro ZLKW_CHECK_PROGRAMS_FREE_FUNCTION ""
!insertmacro ZLKW_CHECK_PROGRAMS_FREE_FUNCTION "un."

; --- Installer ----------------------------------------------------------------

; Installed on an older Windows the programs would not even start: XP,
; Vista, and Windows 7 or Server 2008 R2 without Service Pack 1.
Function .onInit
  StrCpy $0 ""
  ${IfNot} ${AtLeastWin7}
    StrCpy $0 "old"
  ${ElseIf} ${AtMostWin7}
  ${AndIfNot} ${AtLeastServicePack} 1
    StrCpy $0 "old"
  ${EndIf}
  ${If} $0 == "old"
    MessageBox MB_ICONSTOP "琥珀岗哨需要 Windows 7 Service Pack 1（SP1）或更新的 Windows（32 位或 64 位均可），\
本机的 Windows 版本太旧，无法安装。$\r$\n请先装好 Windows 7 SP1，或换用更新的 Windows。" /SD IDOK
    SetErrorLevel ${EXIT_WINDOWS_TOO_OLD}
    Quit
  ${EndIf}
FunctionEnd

Function .onVerifyInstDir
  ${IfNot} ${FileExists} "$INSTDIR\System.ini"
    Abort
  ${EndIf}
FunctionEnd

; What an earlier installation into this same directory recorded.
!macro ZLKW_READ_EARLIER_RECORD CONTEXT
  SetShellVarContext ${CONTEXT}
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    ReadRegStr $SettingsFromSample SHCTX "${UNINSTALL_KEY}" "SettingsFromSample"
    ReadRegStr $EarlierShortcut SHCTX "${UNINSTALL_KEY}" "StartMenuShortcut"
  ${EndIf}
!macroend

Function ReadEarlierRecord
  StrCpy $SettingsFromSample 0
  StrCpy $EarlierShortcut ""
  !insertmacro ZLKW_READ_EARLIER_RECORD current
  !insertmacro ZLKW_READ_EARLIER_RECORD all
FunctionEnd

; The build before this one was 64-bit: its record and its start with
; Windows sit in the 64-bit registry view, and its Qt 6 libraries beside
; the programs, which nothing loads any more.
Function RemoveEarlier64BitInstallation
  ${If} ${RunningX64}
    SetRegView 64
    ${ForEach} $1 0 1 + 1
      ${If} $1 == 0
        SetShellVarContext all
      ${Else}
        SetShellVarContext current
      ${EndIf}
      ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $0 == $INSTDIR
        ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "StartMenuShortcut"
        ${If} $0 != ""
          Delete "$0"
        ${EndIf}
        DeleteRegKey SHCTX "${UNINSTALL_KEY}"
        ${ForEach} $2 0 5 + 1
          ${Select} $2
            ${Case} 0
              StrCpy $0 Core
            ${Case} 1
              StrCpy $0 Gui
            ${Case} 2
              StrCpy $0 Widgets
            ${Case} 3
              StrCpy $0 Network
            ${Case} 4
              StrCpy $0 Sql
            ${Case} 5
              StrCpy $0 Xml
          ${EndSelect}
          Delete "$INSTDIR\Qt6$0.dll"
        ${Next}
        ; Its start with Windows moves to the 32-bit view, where the 32-bit
        ; program looks for it: the owner's choice stays, and Windows does
        ; not start the program twice.
        ReadRegStr $0 HKLM "${RUN_KEY}" "zlkw.exe"
        ${If} $0 == '"$INSTDIR\zlkw.exe"'
          DeleteRegValue HKLM "${RUN_KEY}" "zlkw.exe"
          SetRegView 32
          WriteRegStr HKLM "${RUN_KEY}" "zlkw.exe" $0
          SetRegView 64
        ${EndIf}
        Delete "$INSTDIR\libgcc_s_seh-1.dll"
        Delete "$INSTDIR\tls\qschannelbackend.dll"
        RMDir "$INSTDIR\tls"
        DetailPrint "已移除此前 64 位版本的登记和它的 Qt 6 库"
      ${EndIf}
    ${Next}
    SetRegView 32
  ${EndIf}
FunctionEnd

; Writes the Add/Remove Programs entry into HKLM, or into HKCU where HKLM
; is closed to this user, and leaves SHCTX and $SMPROGRAMS pointing at
; the same root for the start menu entry.
Function WriteRecord
  SetShellVarContext current
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
  SetShellVarContext all
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ClearErrors
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ${If} ${Errors}
    SetShellVarContext current
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    StrCpy $0 "HKCU"
  ${Else}
    StrCpy $0 "HKLM"
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zlkw.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${ZLKW_PROGRAM_KB}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "SettingsFromSample" "$SettingsFromSample"
  DetailPrint "卸载信息已登记在 $0\${UNINSTALL_KEY}"
FunctionEnd

Section "-程序文件" SecPrograms
  ${IfNot} ${FileExists} "$INSTDIR\System.ini"
    DetailPrint "$INSTDIR 里没有 System.ini，不是主系统的目录：什么也没有安装。"
    MessageBox MB_ICONSTOP "$INSTDIR 里没有 System.ini，不是主系统的目录。$\r$\n\
琥珀岗哨只能装在放着 System.ini 的目录里。" /SD IDOK
    SetErrorLevel ${EXIT_NOT_HOST_DIRECTORY}
    Abort
  ${EndIf}
  Call CheckProgramsFree
  Call ReadEarlierRecord
  Call RemoveEarlier64BitInstallation

  SetOutPath "$INSTDIR"
  !insertmacro ZLKW_FOR_EACH_DIRECTORY ZLKW_CREATE_DIRECTORY
  !insertmacro ZLKW_FOR_EACH_FILE ZLKW_COPY_FILE
  ${If} ${FileExists} "$INSTDIR\zlkw.ini"
    DetailPrint "保留本店已有的设置文件 zlkw.ini"
  ${Else}
    File "/oname=$INSTDIR\zlkw.ini" "${ZLKW_SAMPLE_SETTINGS}"
    StrCpy $SettingsFromSample 1
  ${EndIf}
  ${If} $SettingsFromSample != 1
    StrCpy $SettingsFromSample 0
  ${EndIf}
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; The start menu section makes it anew when it is chosen.
  ${If} $EarlierShortcut != ""
    Delete "$EarlierShortcut"
  ${EndIf}
  Call WriteRecord
SectionEnd

Section "开始菜单快捷方式" SecStartMenu
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\zlkw.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "StartMenuShortcut" "$SMPROGRAMS\${SHORTCUT}"
SectionEnd

; --- Uninstaller --------------------------------------------------------------

!macro ZLKW_FIND_RECORD CONTEXT
  ${If} $RecordFound != 1
    SetShellVarContext ${CONTEXT}
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
      StrCpy $RecordFound 1
    ${EndIf}
  ${EndIf}
!macroend

Function un.FindRecord
  StrCpy $RecordFound 0
  !insertmacro ZLKW_FIND_RECORD all
  !insertmacro ZLKW_FIND_RECORD current
FunctionEnd

; Removes zlkw.ini while it is byte for byte the sample this installer
; carries; a changed one holds the shop's settings.
Function un.RemoveUntouchedSample
  InitPluginsDir
  File "/oname=$PLUGINSDIR\zlkw.ini" "${ZLKW_SAMPLE_SETTINGS}"
  ClearErrors
  FileOpen $1 "$INSTDIR\zlkw.ini" r
  IfErrors done
  FileOpen $2 "$PLUGINSDIR\zlkw.ini" r
  StrCpy $0 "differ"
  compare:
    ClearErrors
    FileReadByte $1 $3
    IfErrors shopFileEnded
    FileReadByte $2 $4
    IfErrors close
    StrCmp $3 $4 compare close
  shopFileEnded:
    ClearErrors
    FileReadByte $2 $4
    IfErrors 0 close
    StrCpy $0 "same"
  close:
    FileClose $1
    FileClose $2
    ${If} $0 == "same"
      Delete "$INSTDIR\zlkw.ini"
    ${Else}
      DetailPrint "zlkw.ini 已有本店的设置，保留。"
    ${EndIf}
  done:
FunctionEnd

Section "Uninstall"
  Call un.CheckProgramsFree
  Call un.FindRecord
  ${If} $RecordFound == 1
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "SettingsFromSample"
    ${If} $0 == 1
      Call un.RemoveUntouchedSample
    ${EndIf}
  ${EndIf}
  !insertmacro ZLKW_FOR_EACH_FILE ZLKW_REMOVE_FILE
  !insertmacro ZLKW_FOR_EACH_DIRECTORY_DEEPEST_FIRST ZLKW_REMOVE_EMPTY_DIRECTORY
  ${If} $RecordFound == 1
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "StartMenuShortcut"
    ${If} $0 != ""
      Delete "$0"
    ${EndIf}
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${Else}
    DetailPrint "卸载信息属于别处的安装，保留。"
  ${EndIf}
  ; Run in place (_?=) it cannot remove its own running file.
  Delete "$INSTDIR\${UNINSTALLER}"
SectionEnd
