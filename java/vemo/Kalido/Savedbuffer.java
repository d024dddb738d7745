package vemo.Kalido;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;

/** The collage canvas in direct memory, created by the engine through its (III)V constructor. */
public class Savedbuffer {
    private ByteBuffer buffer;
    private final int width;
    private final int height;
    private final int bytesPerPixel;
    private boolean outOfMemory;

    public Savedbuffer(int width, int height, int bytesPerPixel) {
        this.width = width;
        this.height = height;
        this.bytesPerPixel = bytesPerPixel;
        try {
            buffer = ByteBuffer.allocateDirect(width * height * bytesPerPixel).order(ByteOrder.LITTLE_ENDIAN);
        } catch (OutOfMemoryError | IllegalArgumentException e) {
            outOfMemory = true;
        }
    }

    public int isOOMErr() {
        return outOfMemory ? 1 : 0;
    }

    public ByteBuffer GetBuffer() {
        return buffer;
    }

    /** Called by the engine on the new canvas so that the service object keeps it. */
    public void Add(AndroidApiCalls api, Savedbuffer self) {
        api.keepCanvas(self);
    }

    public int getWidth() {
        return width;
    }

    public int getHeight() {
        return height;
    }

    public int getBytesPerPixel() {
        return bytesPerPixel;
    }
}
