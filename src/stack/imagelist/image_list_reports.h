#pragma once
// Reports of the image list: the result data sets (ImageList::ResultDataSet), the entry
// description (ImageListEntry::Describe) and the list-control lines (ImageList::FillListBox)
// are members; this header holds their free helpers.

// The result kind an image-window menu id asks for (18200 ... 18214), 0 for none.
int ResultKindOfMenu(int menuId);

