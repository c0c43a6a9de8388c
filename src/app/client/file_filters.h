#pragma once
// The filters of the main client's three file-name objects: data files, imports, projects. The
// general import sets them; a recent folder's import dialog needs the import filter too.

inline constexpr const char *kDataFilesFilter =
    "Daten-Files (*.xdf)|*.xdf|Diagrammdateien (*.qgm)|*.qgm|Textdateien (*.txt, *.asc, "
    "*.csv)|*.txt;*.asc;*.csv|Excel Arbeitsmappen (*.xls, *.xlsx)|*.xls;*.xlsx|Import-Formate "
    "(*.dat)|*.dat|Alle Dateien (*.*)|*.*|";
inline constexpr const char *kImportFilter =
    "Textdateien (*.txt, *.asc, *.csv)|*.txt;*.asc;*.csv|Import-Formate (*.dat)|*.dat|"
    "Transmission (*.trn)|*.trn|Excel Arbeitsmappe (*.xls, *.xlsx, *.ods)|*.xls;*.xlsx;*.ods|"
    "Bilddateien (*.bmp, *.png, *.jpg, *.tif, *.avi, *.qim)|"
    "*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.fit;*.fits;*.fts;*.avi;*.qim|"
    "Daten-Files (*.xdf)|*.xdf|Alle Dateien (*.*)|*.*|";
inline constexpr const char *kProjectFilter =
    "Projektdateien (*.qpr)|*.qpr|Alle Dateien (*.*)|*.*|";
