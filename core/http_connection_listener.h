// What an HTTP transport tells its client about the connection.
#pragma once

class CHttpConnectionListener {
 public:
  virtual void onConnected() = 0;
  virtual void onClosed() = 0;

 protected:
  ~CHttpConnectionListener() = default;
};
