#pragma once
// "Plot als Objekt exportieren": how plots go into the documents of other programs, asked by
// the plot-object commands of the main client and of fit windows; Yes makes a plot of the
// current data.

#include "platform/messages.h"
#include "ui/progress/msg_box.h"

inline constexpr const char *kPlotObjectBoxText =
    "Plots können als Objekte in fremde Dokumente eingebunden werden.\nSpezielles Exportieren ist "
    "dazu nicht notwendig, es genügt einen Plot zu erzeugen und\nin die Zwischenablage zu "
    "kopieren oder als '.qgm' Datei zu speichern.\n\nDas Einbinden unter einer anderen "
    "Applikation erfolgt dann durch eine Menü-Funktion der Art\n'Einfügen | Objekt | "
    "Brelix-Diagramm'. (Weitere Informationen dazu können mit <Hilfe> abgerufen werden.)\n\nSoll "
    "aus den aktuellen Daten jetzt ein Plot erzeugt werden?\n";
inline constexpr int kPlotObjectBoxHelp = 4320;

// True when the person answers Yes.
inline bool AskPlotObject(platform::Window *owner) {
  return MsgBoxEx(owner, kPlotObjectBoxHelp, kPlotObjectBoxText, "Plot als Objekt exportieren",
                  platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
}
