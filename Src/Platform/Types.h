// Root object types of the platform layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Root of the class hierarchy where the library relies on a common base
// (objects kept in string lists, class-factory results).
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
};

// An object whose state can be copied from another with Assign.
class TPersistent : public TObject {
 public:
  // Copies ASource's state; the base raises EConvertError
  // ("Cannot assign a X to a Y") when the classes don't fit.
  virtual void Assign(const TPersistent* ASource);
};

using TNotifyEvent = std::function<void(TObject* ASender)>;

// Days since 1899-12-30, fraction = time of day.
using TDateTime = double;
