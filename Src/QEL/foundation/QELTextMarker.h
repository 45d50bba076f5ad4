// Light marks of a stretch of text inside one paragraph, held by numbers
// (paragraph index and 1-based character positions) rather than by object
// references, and a document-ordered list of them with a stretch search.
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Lists.h"
#include "Platform/Types.h"

struct TQELTextMarkPos {
  int32_t Para = 0;    // paragraph index
  int32_t LogPos = 0;  // 1-based character position
};

// A stretch [start..end] of one paragraph; both ends carry the same
// paragraph index.
class TQELTextMark : public TObject {
 public:
  TQELTextMark() = default;
  TQELTextMark(int32_t APara, int32_t AStartLogPos, int32_t AEndLogPos);

  int32_t GetPara() const { return FStart.Para; }
  // Sets the paragraph of both ends.
  void SetPara(int32_t Value);
  int32_t GetStartLogPos() const { return FStart.LogPos; }
  void SetStartLogPos(int32_t Value) { FStart.LogPos = Value; }
  int32_t GetEndLogPos() const { return FEnd.LogPos; }
  void SetEndLogPos(int32_t Value) { FEnd.LogPos = Value; }

  // Same paragraph: this end lies after AMark's end; different paragraphs:
  // this paragraph index is the larger. This is the list's order.
  bool Greater(const TQELTextMark* AMark) const;
  // Same paragraph only: AMark's end lies at or after this end.
  bool GreaterEqual(const TQELTextMark* AMark) const;
  // Same paragraph only: AMark's start lies before this start.
  bool Lesser(const TQELTextMark* AMark) const;
  // AMark lies within this mark (same paragraph, ends inclusive).
  bool Hit(const TQELTextMark* AMark) const;

 private:
  TQELTextMarkPos FStart;
  TQELTextMarkPos FEnd;
};

// An owning list of marks, expected in ascending order as Greater defines
// it. Find fills a non-owning result list that belongs to this list; a mark
// freed by this list is taken out of that result list at the same time.
class TQELTextMarks : public TObjectList<TQELTextMark> {
 public:
  // The list always owns its marks; the argument is kept for callers that
  // pass it and does not change ownership.
  explicit TQELTextMarks(bool AOwnsObject = true);
  ~TQELTextMarks() override;

  using TObjectList<TQELTextMark>::Add;
  // Creates a mark with these values and hands it to the caller; it is
  // not put in the list (append it with Add(mark) when wanted).
  [[nodiscard]] std::unique_ptr<TQELTextMark> Add(int32_t APara, int32_t AStartLogPos,
                                                  int32_t AEndLogPos) const;

  // Binary search for a mark lying within the stretch; on a hit the result
  // list holds the found mark, then its hit neighbours before it (nearest
  // first), then its hit neighbours after it (nearest first). The result
  // list is cleared first and stays empty when nothing is found.
  bool Find(int32_t APara, int32_t AStartLogPos, int32_t AEndLogPos);

  // The marks of the last Find; not owning, owned by this list.
  TQELTextMarks* GetResult();

 protected:
  void Notify(TQELTextMark* AItem, TListNotification AAction) override;

 private:
  struct TResultTag {};
  // A result list: never owns its marks; its own result list is made only
  // when it is itself searched.
  explicit TQELTextMarks(TResultTag);

  std::unique_ptr<TQELTextMarks> FResult;
};
