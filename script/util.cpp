// Util: the service library shared by the host and the scripts.
