// The probe built without the host's X11 calls: no X server to refuse an update.
bool refuse_last_request() { return false; }
