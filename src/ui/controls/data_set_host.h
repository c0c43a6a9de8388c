#pragma once
// What the data-set controls (DListBox, SetBox) need of the main client, which implements it:
// its data-set list and the current data set.

class DDataHead;

class DataSetHost {
public:
  virtual DDataHead &DataSetList() = 0;
  // Index of the current data set, -1 for none.
  virtual int ActiveDataSet() const = 0;

protected:
  ~DataSetHost() = default;
};
