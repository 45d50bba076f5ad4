// Helpers of the package tests: archives made from name/content pairs, the
// entries of an archive, and small hand-made packages.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"

namespace opctest {

// The names of the files in AFolder that end in one of ASuffixes, sorted;
// none when the folder cannot be read.
inline std::vector<std::string> FilesIn(const std::string& AFolder, const std::vector<std::string>& ASuffixes)
{
  std::vector<std::string> names;
  if (DIR* dir = opendir(AFolder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string n = e->d_name;
      for (const std::string& suffix : ASuffixes)
        if (n.size() > suffix.size() && n.ends_with(suffix)) {
          names.push_back(n);
          break;
        }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Entries in the order given (name as UTF-8, bytes).
using TEntries = std::vector<std::pair<std::string, std::string>>;

// An archive holding AEntries, written by the platform ZIP class.
inline std::string MakeZip(const TEntries& AEntries)
{
  TMemoryStream out;
  TZipFile zip;
  zip.Open(out, zmWrite);
  for (const auto& [name, data] : AEntries) {
    TReadOnlyMemoryStream s(data.data(), int64_t(data.size()));
    zip.Add(s, U16(name));
  }
  zip.Close();
  return out.AsString();
}

// Every entry of an archive, in archive order.
inline TEntries ReadZip(const std::string& ABytes)
{
  TReadOnlyMemoryStream in(ABytes.data(), int64_t(ABytes.size()));
  TZipFile zip;
  zip.Open(in, zmRead);
  TEntries out;
  for (int32_t i = 0; i < zip.FileCount(); ++i) {
    std::unique_ptr<TStream> s = zip.Read(i);
    out.emplace_back(U8(zip.FileName(i)), s->ReadRemaining());
  }
  return out;
}

inline std::string EntryOf(const TEntries& AEntries, const std::string& AName)
{
  for (const auto& [name, data] : AEntries)
    if (name == AName) return data;
  ADD_FAILURE() << "no entry " << AName;
  return "";
}

inline std::string ContentTypesXml(const std::string& AOverrides = "")
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
         AOverrides + "</Types>";
}

// A relationships part with the given relationships, each written as
// <Relationship Id=".." Type=".." Target=".."/> (ARelationships holds the
// attribute texts of each).
inline std::string RelsXml(const std::vector<std::string>& ARelationships)
{
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const std::string& r : ARelationships) s += "<Relationship " + r + "/>";
  return s + "</Relationships>";
}

inline std::string Rel(const std::string& AId, const std::string& AType, const std::string& ATarget,
                       const std::string& AExtra = "")
{
  return "Id=\"" + AId + "\" Type=\"" + AType + "\" Target=\"" + ATarget + "\"" + (AExtra.empty() ? "" : " " + AExtra);
}

inline const std::string kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline const std::string kRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The message of the QELException AAction raises; "" when it raises none.
inline std::string ErrorOf(const std::function<void()>& AAction)
{
  try {
    AAction();
  } catch (const QELException& e) {
    return e.what();
  }
  return "";
}

}  // namespace opctest
