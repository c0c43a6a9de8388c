#pragma once
// What the iterating fit engine needs of a progress display: the display
// window implements it, a null pointer runs silently.

class IterationProgress {
public:
  virtual ~IterationProgress() = default;
  // A status text with one "%d" for the steps done (already formatted with the total).
  virtual void SetTemplate(const char *text) = 0;
  virtual void SetRange(int from, int to) = 0;
  virtual void Start() = 0;
  virtual void Update(int step) = 0;
  // True once the user closed the display.
  virtual bool Aborted() = 0;
};
