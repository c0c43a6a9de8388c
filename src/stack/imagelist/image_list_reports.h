#pragma once
// Reports of the image list: the result data sets (ImageList::ResultDataSet), the entry
// description (ImageListEntry::Describe) and the list-control lines (ImageList::FillListBox)
// are members; this header holds their free helpers.

// The result kind an image-window menu id asks for (18200 ... 18214), 0 for none.
int ResultKindOfMenu(int menuId);

// Creation (0; the change time where the file system keeps none), last access (1) or last
// write (2) time of a file in seconds; false when the file cannot be examined.
bool GetFileTimeSec(const char *path, double &seconds, int which);
