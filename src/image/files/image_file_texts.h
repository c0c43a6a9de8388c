#pragma once
// The German messages that the image readers and writers set into a load context or return.
// One place, so that readers of every format report the same words for the same failure.

// Opening and dispatch.
inline constexpr const char *kImgTextCannotOpen = "Die Bild-Datei konnte nicht geöffnet werden!";
inline constexpr const char *kImgTextRawFailed = "Die Bilddatei konnte nicht geöffnet werden!";
inline constexpr const char *kImgTextFitsCannotOpen =
    "Die FITS-Datei konnte nicht geöffnet werden!";
inline constexpr const char *kImgTextFitsNoImage = "Die FITS-Datei enthält kein geeignetes Bild!";
inline constexpr const char *kImgTextNoMemory = "Nicht ausreichend Speicher verfügbar!";
// A picture larger than the memory the process can obtain: what its load takes and what there
// is, in MB.
inline constexpr const char *kImgTextNoMemoryForImage =
    "Nicht ausreichend Speicher verfügbar!\nDas Bild braucht %llu MB, verfügbar sind "
    "%llu MB.";
// Readers not present in this build.
inline constexpr const char *kImgTextRawNotSupported =
    "Kamera-Rohdateien werden noch nicht unterstützt!";
inline constexpr const char *kImgTextFormatNotSupported =
    "Dieses Bildformat wird noch nicht unterstützt!";

// PNG and JPEG readers.
inline constexpr const char *kImgTextPngNoReadStruct =
    "Kann PNG Datenstruktur nicht initialisieren!";
inline constexpr const char *kImgTextPngNoInfoStruct =
    "Kann PNG Info-Struktur nicht initialisieren!";
inline constexpr const char *kImgTextPngCannotRead = "Kann PNG-Datei nicht lesen!";
inline constexpr const char *kImgTextNoImageOrDamaged =
    "Die Datei enthält kein Bild oder ist beschädigt!";
inline constexpr const char *kImgTextJpegCannotRead = "Kann JPEG-Datei nicht lesen!";

// xdf fields and text images.
inline constexpr const char *kImgTextCannotRead2D = "Kann kein 2D-Feld lesen!";
inline constexpr const char *kImgTextNot2D = "Kein 2D-Feld!";
inline constexpr const char *kImgTextOnlyOneImage = "Die Datei enthält nur ein Bild!";
inline constexpr const char *kImgTextTooFewColumns = "Zu wenige Spalten gefunden!";
inline constexpr const char *kImgTextFormatChange = "Einlesen beendet wegen Formatänderung!";
inline constexpr const char *kImgTextOutOfMemoryStop = "Abbruch wegen Speichermangel!";

// Writers and saving.
inline constexpr const char *kImgTextWriteError = "Fehler beim Schreiben der Bilddatei!";
inline constexpr const char *kImgTextPngNoStruct = "Kann PNG-Struktur nicht anlegen!";
inline constexpr const char *kImgTextJpegCannotWrite = "Kann JPEG-Datei nicht schreiben!";
inline constexpr const char *kImgTextNoImageData = "Keine geeigneten Bilddaten vorhanden!";
inline constexpr const char *kImgTextRenderError = "Fehler beim Berechnen des Bildes!";
inline constexpr const char *kImgTextCannotDelete = "Die Datei konnte nicht gelöscht werden!";
inline constexpr const char *kImgTextSaveNoMemory = "Nicht genug Speicher verfügbar";
inline constexpr const char *kImgTextGiveType =
    "Bitte einen Dateityp (PNG, TIF, JPG, ...) angeben oder auswählen!";
inline constexpr const char *kImgTextTypeUnsupported =
    "Der angegebene Dateityp passt zu keinem der unterstützten Formate (PNG, XDF, ...)!\n"
    "Bitte neu auswählen.";
