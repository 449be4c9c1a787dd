OtherLoaded = true
