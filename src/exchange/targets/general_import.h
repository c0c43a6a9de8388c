#pragma once
// The main client's general import: the file filters of its three file-name objects, the
// commands of the data-file menus (7161-7179) and the client's hooks that reach the import
// (dropped files, transfer targets and their assignment, a clipboard bitmap as an array, the
// recent-project menu). The work itself is Brelix::ImportFile and its neighbours.

class Brelix;

inline constexpr const char *kDataFilesFilter =
    "Daten-Files (*.xdf)|*.xdf|Diagrammdateien (*.qgm)|*.qgm|Textdateien (*.txt, *.asc, "
    "*.csv)|*.txt;*.asc;*.csv|Excel Arbeitsmappen (*.xls, *.xlsx)|*.xls;*.xlsx|Import-Formate "
    "(*.dat)|*.dat|Alle Dateien (*.*)|*.*|";
inline constexpr const char *kImportFilter =
    "Textdateien (*.txt, *.asc, *.csv)|*.txt;*.asc;*.csv|Import-Formate (*.dat)|*.dat|"
    "Transmission (*.trn)|*.trn|Excel Arbeitsmappe (*.xls, *.xlsx)|*.xls;*.xlsx|"
    "Bilddateien (*.bmp, *.png, *.jpg, *.tif, *.avi, *.qim)|"
    "*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.fit;*.fits;*.fts;*.avi;*.qim|"
    "Daten-Files (*.xdf)|*.xdf|Alle Dateien (*.*)|*.*|";
inline constexpr const char *kProjectFilter =
    "Projektdateien (*.qpr)|*.qpr|Alle Dateien (*.*)|*.*|";

// After an import that filled sets: the views refreshed, the comment mark cleared and the new
// sets offered in a data view.
void ShowImportedSets(Brelix &client);

// Sets the filters and installs the DataFiles command hook and the client's import hooks.
void InstallGeneralImport(Brelix &client);
