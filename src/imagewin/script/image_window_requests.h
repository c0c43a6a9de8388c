#pragma once
// The image kind's request function: what the main client hands on of the command language's
// requests to image windows (request 13, sub-kind 7).

struct ClientRequest;

// Code 17 with no window opens a new image window (form 2 empty, 3 showing a data set, 4 with
// an array as its image) and answers its number; every other code is answered by the view the
// client has put into the window slot.
void AnswerImageWindowRequest(ClientRequest &request);
