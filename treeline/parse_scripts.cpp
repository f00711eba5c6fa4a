// The script outline: language map, tree hook, routing and the two scanners.
