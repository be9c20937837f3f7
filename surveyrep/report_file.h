// The report file: written beside its path and renamed over it once whole.
#ifndef SURVEYREP_REPORT_FILE_H
#define SURVEYREP_REPORT_FILE_H

#include "platform/survey_records.h"

#include <cstdio>

extern const char SURVEY_REPORT_PATH[];

// writeReportFile at SURVEY_REPORT_PATH.
int writeSurveyReport(const SS_SurveyTable *table);

// Writes the report of the table, or an empty report when the table is null, into a new file in
// path's folder, and renames it over path once it is written whole and flushed to the disk, so
// that path names either the old report or the whole new one at every moment. The new report gets
// the old one's owner and mode, or 0666 less the umask. Temporary files of this user's runs that
// were killed are removed first; those of runs still writing, and other users', are left alone,
// so that runs at once each leave their whole report in turn.
//
// Where no new file can be made in the folder or given the old report's owner, or the rename is
// refused (a bind mount at path, a folder the user cannot write), the report is written into the
// old one where it stands, when it still is the file that was checked (never through a link,
// never into a file with other names), under a lock on it so that runs at once write it in turn.
//
// Returns 0, or -1 after one line on stderr naming path and the error:
// - refused, leaving path as it is: a symbolic link (never followed), anything but a regular
//   file, a file with other hard links;
// - a write, flush to the disk or close that fails: path holds an empty report, so that an
//   older one cannot pass for this run's;
// - no new file, and no old report that can be written in place (none there, not writable, or
//   no longer the file that was checked).
int writeReportFile(const char *path, const SS_SurveyTable *table);

// The kernel calls after the document is written, which tests replace to make them fail or to
// race the path: the new file's flush to the disk, the close of its stream, and the rename.
using ReportSyncHook = int (*)(int fd);
using ReportCloseHook = int (*)(FILE *file);
using ReportRenameHook = int (*)(int dirFd, const char *from, const char *to);
extern ReportSyncHook reportSync;
extern ReportCloseHook reportClose;
extern ReportRenameHook reportRename;

#endif
