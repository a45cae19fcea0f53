// ResourceManager.
