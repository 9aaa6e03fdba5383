#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/JsonRecord.h"
#include "server/HttpTypes.h"

// Report and file uploads to the server API, through the POST core of server/HttpHelper.h (base
// address choice, "customerID" header, 500 rule, one renewal on 401). Success is status 200 only;
// nothing is retried inside a call.
namespace lumora::HttpHelper {

// POST data as JSON; true only when the server answered 200.
bool HttpReportingPostService(const std::string& requestString, const json::Json& data, int customerID,
                              const HeaderList& headerList);

// POST content; the answer is dumped under its path name; true only when the server answered 200.
bool ProcessHttpPostRequestReporting(const std::string& requestString, const HttpContent& content, int customerID,
                                     const HeaderList& headerList);

// Packs every file under LocalFolder/folderName into an archive of this upload's own (stored, without
// compression; below the temporary folder, so that two uploads of one folder never share one) and
// posts the form parts "values" = reqJSON and "file" = the archive as folderName + ".zip". The
// archive is deleted afterwards, and so is a leftover LocalFolder/folderName.zip of earlier versions.
// False, with no request, when the folder does not exist; false on any failure.
bool HttpPostZippedFolder(const std::string& requestString, const std::string& folderName, const std::string& reqJSON,
                          const HeaderList& headerList);

// The same with only the listed files directly in the folder; a listed file that is missing fails.
bool HttpPostZippedFiles(const std::string& requestString, const std::string& folderName,
                         const std::vector<std::string>& fileNames, const std::string& reqJSON,
                         const HeaderList& headerList);

// Posts the form parts "uniqueRequestId", "timestamp" (decimal) and "snapshot" = the file
// LocalFolder/folderName/fileName under its own name. The file is left in place. False, with no
// request, when the folder or the file does not exist; false on any failure.
bool HttpPostFile(const std::string& requestString, const std::string& folderName, const std::string& fileName,
                  const std::string& uniqueRequestId, std::int64_t timestamp, const HeaderList& headerList);

}  // namespace lumora::HttpHelper
