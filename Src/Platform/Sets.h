// Sets over enumerations, as bit sets in the enumeration's ordinal order
// (bit n = ordinal n), which is how stored files and callers see them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

template <typename E, unsigned N = 64>
class TSet {
  static_assert(N <= 64, "TSet holds at most 64 members");

 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> AItems) {
    for (E e : AItems) Include(e);
  }
  static constexpr TSet FromBits(uint64_t ABits) {
    TSet s;
    s.FBits = ABits;
    return s;
  }
  // All members from AFirst to ALast (ordinals inclusive).
  static constexpr TSet Range(E AFirst, E ALast) {
    TSet s;
    for (unsigned i = Ord(AFirst); i <= Ord(ALast); ++i) s.FBits |= uint64_t(1) << i;
    return s;
  }

  constexpr uint64_t Bits() const { return FBits; }
  constexpr bool Contains(E AItem) const { return (FBits >> Ord(AItem)) & 1u; }
  constexpr TSet& Include(E AItem) {
    FBits |= uint64_t(1) << Ord(AItem);
    return *this;
  }
  constexpr TSet& Exclude(E AItem) {
    FBits &= ~(uint64_t(1) << Ord(AItem));
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }

  friend constexpr TSet operator+(TSet A, TSet B) { return FromBits(A.FBits | B.FBits); }
  friend constexpr TSet operator-(TSet A, TSet B) { return FromBits(A.FBits & ~B.FBits); }
  friend constexpr TSet operator*(TSet A, TSet B) { return FromBits(A.FBits & B.FBits); }
  friend constexpr bool operator==(TSet A, TSet B) { return A.FBits == B.FBits; }
  friend constexpr bool operator!=(TSet A, TSet B) { return A.FBits != B.FBits; }
  // A <= B: A is a subset of B.
  friend constexpr bool operator<=(TSet A, TSet B) { return (A.FBits & ~B.FBits) == 0; }

 private:
  static constexpr unsigned Ord(E AItem) {
    const auto v = static_cast<std::underlying_type_t<E>>(AItem);
    return static_cast<unsigned>(v) & 63u;
  }
  uint64_t FBits = 0;
};
