#include "Platform/FormatSettings.h"

const TFormatSettings& TFormatSettings::Default() {
  static const TFormatSettings LDefault;
  return LDefault;
}

const TFormatSettings& TFormatSettings::Invariant() {
  // Fixed forms that never change with the host: "." decimal, 24-hour
  // two-digit date and time parts.
  static const TFormatSettings LInvariant = [] {
    TFormatSettings L;
    L.CurrencyString = u"\u00A4";
    L.ShortDateFormat = u"MM/dd/yyyy";
    L.LongDateFormat = u"dddd, dd MMMM yyyy";
    L.ShortTimeFormat = u"HH:mm";
    L.LongTimeFormat = u"HH:mm:ss";
    return L;
  }();
  return LInvariant;
}
