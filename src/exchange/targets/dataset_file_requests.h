#pragma once
// The command language's imports into one data set (client request 13, sub-kind 8): code 1018
// reads a text file, code 1019 a run of binary numbers, each with the options the script sent
// or the remembered ones; code 1020 (a spreadsheet) answers 0 with the message that no
// spreadsheet application can be started. Other codes go to the hook installed before.

class Brelix;

void InstallDataSetImportRequests(Brelix &client);
