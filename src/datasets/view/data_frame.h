#pragma once
// DataFrame: the MDI child (ids 100-5098) that holds a data view, with its menu "&Anzeige", its
// project record and the client's notices, which it hands to its DataWindow.
//
// Project record: version word 2; extra words 0 the type command, 1 the view's flags with the
// number of stored dialog positions in bits 24-31, then the positions. After the window record
// an entry of type 4 holds the selection record (total, version, index t of the type word,
// pairs of data-set index and entry value, the type word, with own settings 16 and the
// palette; aux = the number of pairs), then the diagram (kind 22596) whose caption carries the
// user title template.

#include "app/mdi/dmdi_child.h"

#include <cstdint>
#include <vector>

class Brelix;
class DataWindow;
struct ClientRequest;
struct ProjectWindowRecord;

inline constexpr uint16_t kDataViewSaveVersion = 2;
inline constexpr int kDataViewRecordVersion = 2;

class DataFrame : public DMDIChild {
public:
  // id 0 draws a new window number.
  DataFrame(Brelix &client, DataWindow &view, int32_t id);
  ~DataFrame() override;

  DataWindow &View() const { return view_; }
  // Menu 7200 with the group counts 0, -1, 1, 0, 0, 0 and icon 7201.
  void InitMenu();

  void GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) override;
  const char *SaveData(xdfile &file) override;
  void DataSetNotice(ChildQuery &query) override;

private:
  DataWindow &view_;
};

// The selection record's sizes against the entry: null when total, version, type-word index and
// pair count agree with a record of n values, else the container's error text of file.
const char *CheckDataViewRecord(const std::vector<int32_t> &record, uint16_t pairs, xdfile &file);
// A data view rebuilt from its project record; null with the message (no window made for a bad
// selection record; a diagram that does not read leaves a default view behind).
DataFrame *RestoreDataFrame(Brelix &client, const ProjectWindowRecord &record, xdfile &file,
                            const char **message);

// The data-view kind of the client's table (new views, projects, window requests).
void RegisterDataViewKind();
// Command 7492, request 3 and drops of data sets on the client open data views.
void InstallDataViews(Brelix &client);
// The data-view requests of the command language (codes 1010-1015, 1045, 1046).
void DataViewRequest(Brelix &client, ClientRequest &request);
