#pragma once
// The handler of the command language's requests to fit windows.

#include "script/fit_request_records.h"

class Brelix;
struct ClientRequest;

// Answers a fit request and writes the result into the record.
void HandleFitRequest(Brelix &client, ClientRequest &request);
