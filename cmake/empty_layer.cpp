// Stands in for a layer folder that holds no sources yet.
