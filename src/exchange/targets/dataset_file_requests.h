#pragma once
// The command language's imports into one data set (client request 13, sub-kind 8): code 1017
// reads a data file through the general import, 1018 a text file, 1019 a run of binary numbers
// (each with the options the script sent or the remembered ones), 1021 an image; 1020 and 1026
// (spreadsheets) answer 0 with the message that no spreadsheet application can be started;
// 1028 and 1029 copy the set to and paste it from the clipboard. Other codes go to the hook
// installed before.

class Brelix;

void InstallDataSetImportRequests(Brelix &client);
