; Instalator Zelvano dla Windows x64 (budowany przez cel instalator, zob. pakiet/windows/CMakeLists.txt):
;
;   makensis -INPUTCHARSET UTF8 -DWERSJA=1.0.0 -DAUTOR=... -DPROGRAM_MENU=zelvano.exe \
;            -DPLIKI=<rozłożenie instalacji> -DLISTA=<pliki.nsh z lista_plikow.cmake> -DWYNIK=<plik .exe> \
;            -DOBRAZ=<obraz strony końcowej, BMP 164 x 314> zelvano.nsi
;
; Instalacja dla bieżącego użytkownika, bez uprawnień administratora: folder %LOCALAPPDATA%\Programs\Zelvano,
; rejestr tylko w HKCU (wpis "Aplikacje i funkcje"), skrót Zelvano w menu Start. Instalacja na starszą wersję
; zastępuje jej pliki w tym samym folderze. Działający program (plik programu w użyciu) zatrzymuje instalację
; i deinstalację, zanim zmienią choćby jeden plik: okno pyta o zamknięcie programu, w trybie cichym (/S)
; kończą się kodem 2 bez zmian. Deinstalator nie rusza folderu użytkownika %LOCALAPPDATA%\Zelvano
; (ustawienia, dziennik); skrót Zelvano.lnk z Autostartu usuwa tylko wtedy, gdy zapisał go program.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include "${LISTA}"

!define KLUCZ_DEINSTALACJI "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelvano"
!define DEINSTALATOR "odinstaluj.exe"
; Opis, po którym program poznaje własny skrót w Autostarcie (ten sam w start_po_zalogowaniu_windows.cpp).
!define ZNACZNIK_AUTOSTARTU "Zelvano: start po zalogowaniu"
!define CLSID_ShellLink "{00021401-0000-0000-C000-000000000046}"
!define IID_IShellLinkW "{000214F9-0000-0000-C000-000000000046}"
!define IID_IPersistFile "{0000010B-0000-0000-C000-000000000046}"

Name "Zelvano"
OutFile "${WYNIK}"
InstallDir "$LOCALAPPDATA\Programs\Zelvano"
; Nowsza wersja idzie tam, gdzie leży poprzednia.
InstallDirRegKey HKCU "${KLUCZ_DEINSTALACJI}" "InstallLocation"
BrandingText "Zelvano ${WERSJA}"

!define MUI_ICON "${PLIKI}\data\ikona.ico"
!define MUI_UNICON "${PLIKI}\data\ikona.ico"
; Obraz strony końcowej (zamiast obrazu NSIS): ikona programu na tle pulpitu, robiony przy budowaniu.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${OBRAZ}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_MENU}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Polish"

VIProductVersion "${WERSJA}.0"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductName" "Zelvano"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductVersion" "${WERSJA}"
VIAddVersionKey /LANG=${LANG_POLISH} "FileVersion" "${WERSJA}"
VIAddVersionKey /LANG=${LANG_POLISH} "FileDescription" "Instalator Zelvano"
VIAddVersionKey /LANG=${LANG_POLISH} "CompanyName" "${AUTOR}"
VIAddVersionKey /LANG=${LANG_POLISH} "LegalCopyright" "${AUTOR}"

; Plik programu otwarty przez działający program (obraz .exe albo .dll w pamięci procesu) nie da się otworzyć
; do zapisu na wyłączność: ERROR_SHARING_VIOLATION (32) albo ERROR_LOCK_VIOLATION (33). Brak pliku (pierwsza
; instalacja) nie przeszkadza. Pierwszy zajęty plik trafia do $R0.
!macro sprawdz_plik PLIK
  ${If} $R0 == ""
    System::Call 'kernel32::CreateFileW(w "$INSTDIR\${PLIK}", i 0x40000000, i 0, p 0, i 3, i 0x80, p 0) p .r1 ? e'
    Pop $2
    ${If} $2 = 32
    ${OrIf} $2 = 33
      StrCpy $R0 "${PLIK}"
    ${Else}
      ; Przy błędzie $1 to INVALID_HANDLE_VALUE, którego zamknięcie niczego nie robi.
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
  ${EndIf}
!macroend

; Stałe teksty instalatora: okno pytania o zamknięcie programu i linie przebiegu.
!macro funkcja_czekania PRZEDROSTEK CO
Function ${PRZEDROSTEK}czekaj_na_zamkniecie
  ponow:
  StrCpy $R0 ""
  !insertmacro ZELVANO_PLIKI sprawdz_plik
  ${If} $R0 != ""
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Zelvano jest uruchomione (plik $R0 jest w użyciu). \
Zamknij Zelvano i kliknij Ponów próbę albo kliknij Anuluj, aby przerwać ${CO}." /SD IDCANCEL IDRETRY ponow
    DetailPrint "Zelvano jest uruchomione (plik $R0 jest w użyciu): ${CO} przerwana, nic nie zmieniono."
    SetErrorLevel 2
    Abort
  ${EndIf}
FunctionEnd
!macroend
!insertmacro funkcja_czekania "" "instalację"
!insertmacro funkcja_czekania "un." "deinstalację"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Zelvano"
  Call czekaj_na_zamkniecie
  SetOutPath "$INSTDIR"
  File /r "${PLIKI}\*"
  WriteUninstaller "$INSTDIR\${DEINSTALATOR}"
  ; Katalog roboczy skrótu: folder programu (SetOutPath powyżej).
  CreateShortCut "$SMPROGRAMS\Zelvano.lnk" "$INSTDIR\${PROGRAM_MENU}" "" "$INSTDIR\data\ikona.ico" 0 \
    SW_SHOWNORMAL "" "Liczby zamówień BaseLinkera w czterech wybranych statusach"
  WriteRegStr HKCU "${KLUCZ_DEINSTALACJI}" "DisplayName" "Zelvano"
  WriteRegStr HKCU "${KLUCZ_DEINSTALACJI}" "DisplayVersion" "${WERSJA}"
  WriteRegStr HKCU "${KLUCZ_DEINSTALACJI}" "Publisher" "${AUTOR}"
  WriteRegStr HKCU "${KLUCZ_DEINSTALACJI}" "DisplayIcon" "$INSTDIR\data\ikona.ico"
  WriteRegStr HKCU "${KLUCZ_DEINSTALACJI}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KLUCZ_DEINSTALACJI}" "UninstallString" '"$INSTDIR\${DEINSTALATOR}"'
  WriteRegStr HKCU "${KLUCZ_DEINSTALACJI}" "QuietUninstallString" '"$INSTDIR\${DEINSTALATOR}" /S'
  WriteRegDWORD HKCU "${KLUCZ_DEINSTALACJI}" "EstimatedSize" ${ZELVANO_ROZMIAR_KB}
  WriteRegDWORD HKCU "${KLUCZ_DEINSTALACJI}" "NoModify" 1
  WriteRegDWORD HKCU "${KLUCZ_DEINSTALACJI}" "NoRepair" 1
SectionEnd

!macro usun_plik PLIK
  Delete "$INSTDIR\${PLIK}"
!macroend
!macro usun_katalog KATALOG
  RMDir "$INSTDIR\${KATALOG}"
!macroend

; Skrót Zelvano.lnk w Autostarcie bieżącego użytkownika, jeśli jego opis to znacznik programu; cudzy skrót
; o tej nazwie zostaje. Opis czyta IShellLinkW przez IPersistFile::Load (COM włącza już sam NSIS).
Function un.usun_skrot_autostartu
  StrCpy $R1 "$SMSTARTUP\Zelvano.lnk"
  StrCpy $R2 ""
  ${IfNot} ${FileExists} "$R1"
    Return
  ${EndIf}
  System::Call 'ole32::CoCreateInstance(g "${CLSID_ShellLink}", p 0, i 1, g "${IID_IShellLinkW}", *p .r1) i .r0'
  ${If} $0 = 0
    ; IUnknown::QueryInterface (0), IPersistFile::Load (5), IShellLinkW::GetDescription (6), Release (2).
    System::Call '$1->0(g "${IID_IPersistFile}", *p .r2) i .r0'
    ${If} $0 = 0
      System::Call '$2->5(w R1, i 0) i .r0'
      ${If} $0 = 0
        System::Call '$1->6(w .R2, i ${NSIS_MAX_STRLEN}) i .r0'
      ${EndIf}
      System::Call '$2->2()'
    ${EndIf}
    System::Call '$1->2()'
  ${EndIf}
  ${If} $R2 == "${ZNACZNIK_AUTOSTARTU}"
    Delete "$R1"
    DetailPrint "Usunięto start po zalogowaniu: $R1"
  ${ElseIf} $R2 != ""
    DetailPrint "Skrót $R1 nie pochodzi z Zelvano, zostaje bez zmian."
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.czekaj_na_zamkniecie
  !insertmacro ZELVANO_PLIKI usun_plik
  Delete "$INSTDIR\${DEINSTALATOR}"
  !insertmacro ZELVANO_KATALOGI usun_katalog
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Zelvano.lnk"
  Call un.usun_skrot_autostartu
  DeleteRegKey HKCU "${KLUCZ_DEINSTALACJI}"
  DetailPrint "Ustawienia i dziennik w $LOCALAPPDATA\Zelvano zostają."
SectionEnd
