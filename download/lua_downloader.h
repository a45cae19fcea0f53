#pragma once
// Script exposure of the segmented downloader and the hot-resource driver:
//   Tormik.DownloadStatus (NONE, DOWNLOADING, SUCCESS, FAILED)
//   Tormik.FileCheck.GetMD5(bytes), CheckByMD5(bytes[, offset, count], md5),
//     CheckMD5(bytes, offset, count, recordMD5) -> same, computed md5 (a second result)
//   Tormik.DownloaderConfig.New([httpHost, retryCount, fileNames]) with the fields HttpHost,
//     RetryCount, FileNames, Md5s, startPositions, endPositions, integrationFileName,
//     isMergeFile, TcpHosts, SetTcpHosts(hosts), and the events OnProgress(size),
//     OnFileComplete(fileName, buff, data), OnFileError(url, fileName, reason, data),
//     OnComplete(isSucces) as assignable functions
//   Tormik.DownloadData (what the events hand over, read-only): Status, m_startPos, m_endPos,
//     m_saveFiles, m_md5, FailedReason, DownloadSize, Buff, m_retryCount, m_totalRetryCount,
//     m_currentRetryCount, m_cdnFileName, m_saveFileStr
//   Tormik.Downloader.New(config), Downloader.ConcurrentCount, Downloader.MaxMergeCount
//     (writable), downloader:SetConcurrentCount(n), Start(), Stop(), Update()
//   Download.HotResDownloader.Get([go]), SetDownloadFiles(entities, hotResUrl, saveFilePath),
//     SetConcurrentCount(n), Stop(), StartWithCB(fn), StartWithCor() (runs the routine on the
//     driver's object and returns the driver: a script routine waits for IsDone), AllSize,
//     CurrentSize, IsSuccess, IsDone
#include "lua/lua_api.h"

namespace reef {

void BindDownloader(lua_State* L);
// Adds BindDownloader to lua::Bindings as "downloader".
void RegisterDownloaderBindings();

}  // namespace reef
