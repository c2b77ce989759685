#pragma once
// The network module: an HTTP client for small GET requests and a batch downloader for files, both on
// libcurl, both running on one network thread and reporting on the main thread. The classes live in
// `engine`; what all transfers share (limits, the address check, the in-flight count) in `engine::net`.
//
//   auto* request = engine::HttpRequest::create();
//   request->setUrl("https://promo.example/start.txt");
//   request->setTag("Get Response");
//   request->setResponseCallback([](engine::HttpClient*, engine::HttpResponse* response) {
//       if (response->isSucceed() && response->getResponseCode() == 200)
//       use(response->getResponseDataString());
//   });
//   engine::HttpClient::getInstance()->send(request);
//   engine::HttpClient::getInstance()->setTimeoutForConnect(4);  // applies to the request above too
//   ...
//   engine::HttpClient::destroyInstance();  // drops whatever has not completed
//
//   auto downloader = engine::Downloader::create();
//   downloader->setSuccessCallback([](auto& url, auto& path, auto& id) { ... });  // per file, then the batch
//   downloader->setErrorCallback([](const engine::DownloadError& e) { ... });
//   engine::DownloadUnits units;
//   units[url] = {url, engine::writablePathFor("adImage.png"), url};
//   downloader->batchDownloadAsync(units, "promotionLoader");
//
// Rules every transfer follows:
//   - Completions, reports and progress run on the main thread at the start of a frame (through the
//     scheduler's performInMainThread), never inside the call that started the work, never on the network
//     thread. A refused address is reported the same way, in the next frame.
//   - Only http:// and https:// addresses are fetched, also after redirects (at most 5). TLS peers are
//     verified.
//   - Limits (setLimits): an HTTP body over maxBodyBytes (1 MiB) fails its request; a whole request has
//     requestTimeLimitSeconds (20 s) from start to last byte, so a server that accepts and never answers
//     cannot hold a fetch for ever; a downloaded file has maxDownloadBytes (8 MiB) and
//     downloadTimeLimitSeconds (120 s). The connect timeout is the client's or downloader's own setting.
//   - Downloads land on a plain file name inside the writable directory, via a temporary file renamed into
//     place when complete.
//   - Traced: `http` {url, tag} for each request sent, `download` {url, path} for each unit started.
//   - transfersInFlight() counts requests and batches whose last report is not yet delivered; the host's
//     fast mode keeps game time at real time while it is above zero (see docs/net.md).
#include "engine/net/downloader.h"
#include "engine/net/http_client.h"
#include "engine/net/transfers.h"
